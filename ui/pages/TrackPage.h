#pragma once

#include "ui/TrackWorkerWindows.h"
#include "ui/pages/Page.h"
#include "ui/widgets/PlaySlider.h"
#include "ui/widgets/TrackList.h"
#include "wizard/TrackEdits.h"

class TrackPlayer;

/** The track page: the track list with its editing, playback of the clicked track through the preview player,
    the seek slider, the split at the paused position, and the effects (denoiser, declicker, normaliser, 45 -> 33
    speed correction) previewed on a processed copy or applied to the selected tracks; TrackEdits does the split,
    the effects run and Apply. It owns the preview player and tells the model about it after every click and timer
    tick. It tells the frame to refresh its title and buttons with "REFRESH" after it switched pages itself. */
class TrackPage : public Page, public juce::Button::Listener, public juce::Timer, public juce::ActionBroadcaster
{
public:
    TrackPage (AppModel* model, juce::ActionListener* frame);
    ~TrackPage() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;
    /** Leaving the page ends playback and forgets the paused position (see stopPlayback). */
    void visibilityChanged() override;

    /** Follows the project type: the "Do new capture" button exists in Rip mode only, and the tooltip of
        "Add a track" says where new tracks come from. */
    void updateNewCaptureButton();
    /** Sends an action message to the frame. */
    void sendMessage (const juce::String& message) { sendActionMessage (message); }

    /** Forgets the processed copy (and deletes it), so that the next Preview or Apply makes a new one. */
    void dropProcessedCopy();

    TrackPlayer* getPlayer() const { return player; }
    double getPausedPosition() const { return pausedPosition; }
    int getPlayingRow() const { return playingRow; }
    juce::File getProcessedFile() const { return effectsCache.file; }

    //==============================================================================
    // The children, in their z-order; the frame and the tests reach them.
    juce::GroupComponent trackListGroup { "trackListgroup" };
    TrackList trackList;
    juce::GroupComponent effectGroup { "effectgroup" };
    juce::ToggleButton denoiserToggle;
    juce::Slider denoiserSlider { "DenoiserSld" };
    juce::ToggleButton declickerToggle;
    juce::Slider declickerSlider { "DeclickerSld" };
    juce::ToggleButton normalizerToggle;
    juce::TextButton applyButton;
    juce::ToggleButton speedToggle;
    juce::Label helpLabel { "text" };
    juce::Label thresholdLabel { "threshold" };
    juce::Label sensibilityLabel { "sensibility" };
    juce::TextButton addTrackButton;
    juce::TextButton newCaptureButton;
    juce::TextButton playButton;
    juce::TextButton stopButton;
    PlaySlider seekSlider { "slider" };
    juce::TextButton splitButton;

private:
    TrackEffects readEffects() const;
    /** The edits of this page, asking through the prompts in use and running the workers in their windows. */
    TrackEdits edits();
    /** After an edit moved a track's entry to a WAV file: the playing track keeps its row, and the box shows it. */
    void followReplacedTrack (const ReplacedTrack& replaced);

    /** The click handlers of the buttons; the ones returning bool give false when the click ended before it
        acted (no file to play, no track to split), which keeps the play button's caption. */
    bool clickPlay (const TrackEffects& effects);
    void clickStop();
    bool clickSplit (const TrackEffects& effects);
    void clickApply (const TrackEffects& effects);
    void clickNewCapture();
    void clickAddTrack();
    /** Stops a capture still running and the player (the timer deletes a playing one). */
    void stopCaptureAndPlayer();
    void deletePlayer();
    void showPlayCaption();
    /** Back to idle, as Stop does, and no track is the playing one any more: nothing plays behind another page,
        and a position paused in one track list is never taken up by a track of the next. */
    void stopPlayback();

    //==============================================================================
    TrackPlayer* player = nullptr;
    int currentRow = -1;
    int playingRow = -1;
    /** The file of the track at playingRow when it started: an edit of the list moves playingRow with it. */
    juce::String playingPath;
    bool playShowsPlay = true;
    double pausedPosition = -1.0;
    double playSampleRate = 44100.0;
    /** True when the player plays a speed-corrected copy: its time line is stretched by 27/20. */
    bool playingSpeedCorrected = false;

    TrackWorkerWindows workers;
    EffectsCache effectsCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackPage)
};
