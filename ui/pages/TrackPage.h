#pragma once

#include "ui/pages/Page.h"
#include "ui/widgets/PlaySlider.h"
#include "ui/widgets/TrackList.h"

class TrackPlayer;

/** The track page: the track list with its editing, playback of the clicked track through the preview player,
    the seek slider, the split at the paused position, and the effects (denoiser, declicker, normaliser, 45 -> 33
    speed correction) previewed on a processed copy or applied to the selected tracks. It owns the preview player
    and tells the model about it after every click and timer tick. It tells the frame to refresh its title and
    buttons with "REFRESH" after it switched pages itself. */
class TrackPage : public Page, public juce::Button::Listener, public juce::Timer, public juce::ActionBroadcaster
{
public:
    TrackPage (AppModel* model, juce::ActionListener* frame);
    ~TrackPage() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    /** Follows the project type: the "Do new capture" button exists in Rip mode only, and the tooltip of
        "Add a track" says where new tracks come from. */
    void updateNewCaptureButton();
    /** Sends an action message to the frame. */
    void sendMessage (const juce::String& message) { sendActionMessage (message); }

    /** The file to play or to apply for the track at row with these settings: the track's own file when no
        effect is selected, else a processed copy (kept while the track's file, the row and the settings stay
        the same). It may name a file that does not exist when a step failed or was cancelled. */
    juce::File applyEffectsToTrack (int row, int denoise, int declick, bool normalize);
    /** Copies source to destination in a progress window; true when the copy was made. */
    bool copyFileWithProgress (const juce::File& source, const juce::File& destination);
    /** Forgets the processed copy (and deletes it), so that the next Preview or Apply makes a new one. */
    void dropProcessedCopy();

    TrackPlayer* getPlayer() const { return player; }
    double getPausedPosition() const { return pausedPosition; }
    int getPlayingRow() const { return playingRow; }
    juce::File getProcessedFile() const { return processedFile; }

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
    struct EffectSettings
    {
        int denoise = -1, declick = -1;
        bool normalize = false, speed = false;

        bool any() const { return denoise != -1 || declick != -1 || normalize || speed; }
        bool operator== (const EffectSettings& o) const
        {
            return denoise == o.denoise && declick == o.declick && normalize == o.normalize && speed == o.speed;
        }
    };

    EffectSettings readEffectSettings() const;
    bool isCached (int row, const EffectSettings& settings) const;
    bool decodeTrack (int row);

    /** The click handlers of the buttons; the ones returning bool give false when the click ended before it
        acted (no file to play, no track to split), which keeps the play button's caption. */
    bool clickPlay (const EffectSettings& settings);
    void clickStop();
    bool clickSplit (const EffectSettings& settings);
    void clickApply (const EffectSettings& settings);
    void clickNewCapture();
    void clickAddTrack();
    /** Stops a capture still running and the player (the timer deletes a playing one). */
    void stopCaptureAndPlayer();
    void deletePlayer();
    void showPlayCaption();

    juce::String tr (const juce::String& text) const;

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

    // The effects cache: the processed copy of the last run, the file it was made from, and what it was made of.
    juce::File processedFile, processedSource;
    int cachedRow = -1;
    EffectSettings cachedSettings;
    juce::String cachedPath;
    juce::int64 cachedSize = -1;
    juce::Time cachedModificationTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackPage)
};
