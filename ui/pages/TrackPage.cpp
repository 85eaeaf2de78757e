#include "ui/pages/TrackPage.h"
#include "app/AppModel.h"
#include "base/Prompts.h"
#include "capture/TrackPlayer.h"
#include "processing/SpeedCorrection.h"
#include "ui/WizardFrame.h"

namespace
{
    constexpr int albumPageIndex = 2;
    constexpr int timerIntervalMs = 10;

    const char* const playTooltip = "Click here to play the current track";
    const char* const previewTooltip = "Click here to preview the current track with the selected effect(s) applied";
}

//==============================================================================
TrackPage::TrackPage (AppModel* m, juce::ActionListener* frame) : Page ("Page2", m), trackList ("trackList", m)
{
    trackListGroup.setText (tr ("Track List"));
    trackListGroup.setBounds (5, 70, 230, 140);
    effectGroup.setText (tr ("Filters"));
    effectGroup.setBounds (240, 70, 185, 140);

    const struct
    {
        juce::Button& button;
        const char* text;
        const char* tooltip;
    } buttons[] = {
        { denoiserToggle, "Denoiser", "Denoiser filter" },
        { declickerToggle, "Declicker", "Declicker filter" },
        { normalizerToggle, "Normalizer", "Normalizer filter" },
        { applyButton, "Apply", "Apply effects directly to the selected tracks" },
        { speedToggle, "45 -> 33", "Resample filter : restore a 33 rpm ripped at 45" },
        { addTrackButton, "Add a track", "Capture new tracks to add" },
        { newCaptureButton, "Do new capture", "Erase all tracks and start a new capture" },
        { playButton, "Play", playTooltip },
        { stopButton, "stop", "Click here to stop the current track playing" },
        { splitButton, "^ Split here ^", "split the current track at paused position" },
    };

    for (auto& b : buttons)
    {
        b.button.setButtonText (tr (b.text));
        b.button.setName (b.button.getButtonText());
        b.button.setTooltip (tr (b.tooltip));
        b.button.addListener (this);
    }

    for (auto* slider : { &denoiserSlider, &declickerSlider })
    {
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setRange (0.0, 100.0, 0.01);
        slider->setValue (0.0, juce::dontSendNotification);
        slider->setPopupDisplayEnabled (true, false, this);
    }

    helpLabel.setText (tr ("Double click on a track to rename it. Right click on a track to access actions on it. "
                           "You may preview the selected effects on a track. Effects are applied on the selected "
                           "tracks."),
                       juce::dontSendNotification);
    helpLabel.setJustificationType (juce::Justification::horizontallyCentred);
    thresholdLabel.setText (tr ("Threshold"), juce::dontSendNotification);
    sensibilityLabel.setText (tr ("Sensibility"), juce::dontSendNotification);

    // The two slider captions are 10 and 12 pixels high: a small font without borders shows them whole.
    for (auto* label : { &thresholdLabel, &sensibilityLabel })
    {
        label->setFont (juce::Font (10.0f));
        label->setBorderSize ({});
    }

    stopButton.setEnabled (false);
    splitButton.setEnabled (false);

    seekSlider.setSliderStyle (juce::Slider::LinearBar);
    seekSlider.setRange (0.0, 200.0, 0.0);
    seekSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    seekSlider.setValue (0.0, juce::dontSendNotification);
    seekSlider.setTooltip ("Seek");
    seekSlider.setEnabled (false);

    for (juce::Component* child : std::initializer_list<juce::Component*> { &trackListGroup,
                                                                            &trackList,
                                                                            &effectGroup,
                                                                            &denoiserToggle,
                                                                            &denoiserSlider,
                                                                            &declickerToggle,
                                                                            &declickerSlider,
                                                                            &normalizerToggle,
                                                                            &applyButton,
                                                                            &speedToggle,
                                                                            &helpLabel,
                                                                            &thresholdLabel,
                                                                            &sensibilityLabel,
                                                                            &addTrackButton,
                                                                            &newCaptureButton,
                                                                            &playButton,
                                                                            &stopButton,
                                                                            &seekSlider,
                                                                            seekSlider.getTimeLabel(),
                                                                            &splitButton })
        addAndMakeVisible (child);

    trackList.onTracksEdited = [this]
    {
        dropProcessedCopy();
        // The track that plays (or is paused) keeps its row, wherever the edit moved it; a removed one has none.
        playingRow = model->indexOfTrack (playingPath);
    };
    updateNewCaptureButton();

    if (frame != nullptr)
        addActionListener (frame);
}

TrackPage::~TrackPage()
{
    stopTimer();
    trackList.onTracksEdited = nullptr;
    seekSlider.setPlayerRef (nullptr);

    if (player != nullptr && player->isPlaying())
    {
        player->stop();
        player->releaseResources();
    }

    deletePlayer();
    model->setPreviewPlayer (nullptr);
    dropProcessedCopy();
    removeAllActionListeners();
}

void TrackPage::resized()
{
    trackList.setBounds (15, 88, 210, 110);
    denoiserToggle.setBounds (245, 88, 90, 23);
    denoiserSlider.setBounds (330, 90, 90, 23);
    declickerToggle.setBounds (245, 123, 90, 23);
    declickerSlider.setBounds (330, 125, 90, 23);
    normalizerToggle.setBounds (245, 152, 90, 23);
    applyButton.setBounds (345, 177, 70, 25);
    speedToggle.setBounds (245, 177, 70, 30);
    helpLabel.setBounds (30, 260, 380, 80);
    thresholdLabel.setBounds (345, 85, 55, 10);
    sensibilityLabel.setBounds (345, 118, 55, 12);
    addTrackButton.setBounds (10, 240, 80, 25);
    newCaptureButton.setBounds (130, 240, 100, 25);
    playButton.setBounds (10, 210, 75, 25);
    stopButton.setBounds (130, 210, 75, 25);
    seekSlider.setBounds (215, 212, 200, 20);
    seekSlider.getTimeLabel()->setBounds (215, 212, 200, 20);
    splitButton.setBounds (250, 240, 120, 25);
}

void TrackPage::updateNewCaptureButton()
{
    const bool encodeMode = model->getProjectType() == ProjectType::encodeFiles;
    newCaptureButton.setVisible (! encodeMode);
    addTrackButton.setTooltip (tr (encodeMode ? "Browse for files to convert" : "Capture new tracks to add"));
}

//==============================================================================
TrackEffects TrackPage::readEffects() const
{
    TrackEffects s;
    s.denoise = denoiserToggle.getToggleState() ? (int) denoiserSlider.getValue() : -1;
    s.declick = declickerToggle.getToggleState() ? (int) declickerSlider.getValue() : -1;
    s.normalize = normalizerToggle.getToggleState();
    s.speed = speedToggle.getToggleState();
    return s;
}

void TrackPage::buttonClicked (juce::Button* button)
{
    const auto effects = readEffects();
    currentRow = trackList.getLastClickedRow();
    bool keepCaption = false;

    if (button == &playButton)
        keepCaption = ! clickPlay (effects);
    else if (button == &stopButton)
        clickStop();
    else if (button == &splitButton)
        keepCaption = ! clickSplit (effects);
    else if (button == &applyButton)
        clickApply (effects);
    else if (button == &newCaptureButton)
        clickNewCapture();
    else if (button == &addTrackButton)
        clickAddTrack();

    model->setPreviewPlayer (player);

    if (! keepCaption)
    {
        playShowsPlay = ! readEffects().any();
        showPlayCaption();
        playButton.setTooltip (tr (playShowsPlay ? playTooltip : previewTooltip));
    }
}

void TrackPage::showPlayCaption()
{
    playButton.setButtonText (tr (playShowsPlay ? "Play" : "Preview"));
}

void TrackPage::deletePlayer()
{
    if (player == nullptr)
        return;

    auto* old = player;
    player = nullptr;
    delete old;
}

//==============================================================================
bool TrackPage::clickPlay (const TrackEffects& effects)
{
    if (player != nullptr && player->isPlaying())
    {
        if (playingRow == currentRow)
        {
            pausedPosition = player->getPlayPosition();
            player->togglePause();
            showPlayCaption();
            return true;
        }

        // Another row was clicked: the playing track stops and the clicked one starts from its beginning.
        pausedPosition = -1.0;
        clickStop();
        return clickPlay (effects);
    }

    double start = 0.0;

    // Play resumes only the track that was paused, still at this row of the list.
    if (pausedPosition != -1.0 && playingRow == currentRow && model->indexOfTrack (playingPath) == currentRow)
    {
        deletePlayer();
        start = seekSlider.getValue();
    }
    else
    {
        clickStop();
        deletePlayer();
    }

    if (! juce::isPositiveAndBelow (currentRow, model->getNumTracks()))
    {
        if (pausedPosition != -1.0)
            clickStop();
        return true;
    }

    const auto run = edits().runEffects (currentRow, effects);
    followReplacedTrack (run.decoded);
    const auto file = run.file;

    if (! file.existsAsFile())
        return false;

    player = new TrackPlayer (model);

    seekSlider.setValue (0.0, juce::sendNotificationSync);
    seekSlider.setPlayerRef (&player);
    seekSlider.setEnabled (true);
    seekSlider.setDragging (false);
    seekSlider.repaint();
    startTimer (timerIntervalMs);

    player->play (file, start);

    const double length = player->getTotalLength();
    seekSlider.setTimeBase (player->getSampleRate(), length);
    seekSlider.showPosition ((juce::int64) start, false);

    // An empty file gives no range to seek in: the slider keeps the one it has.
    if (length >= 1.0)
        seekSlider.setRange (0.0, length, 1.0);

    playingRow = currentRow;
    playingPath = model->getTrackPath (currentRow);
    pausedPosition = -1.0;
    playSampleRate = player->getSampleRate();
    playingSpeedCorrected = effects.speed && file == effectsCache.file;
    return true;
}

void TrackPage::clickStop()
{
    seekSlider.setValue (0.0, juce::sendNotificationSync);
    seekSlider.setTimeText ({}, false);
    stopTimer();

    if (player != nullptr)
    {
        player->stop();
        deletePlayer();
    }

    seekSlider.setEnabled (false);
    stopButton.setEnabled (false);
    playButton.setEnabled (true);
    seekSlider.repaint();

    pausedPosition = -1.0;
    splitButton.setEnabled (false);
    showPlayCaption();
}

void TrackPage::stopPlayback()
{
    if (player != nullptr && model->getPreviewPlayer() == player)
        model->setPreviewPlayer (nullptr);

    clickStop();
    playingRow = -1;
    playingPath = {};
    playingSpeedCorrected = false;
}

void TrackPage::visibilityChanged()
{
    if (! isVisible())
        stopPlayback();
}

bool TrackPage::clickSplit (const TrackEffects& effects)
{
    if (pausedPosition == -1.0)
    {
        clickPlay (effects);

        if (pausedPosition == -1.0)
        {
            clickStop();
            return true;
        }
    }

    // The track that was playing is cut, whichever row was clicked since and wherever it stands in the list now.
    const int row = model->indexOfTrack (playingPath);

    if (player != nullptr)
        playSampleRate = player->getSampleRate();

    double position = seekSlider.getValue() / playSampleRate;

    // A speed-corrected preview runs 27/20 times as long as the track itself.
    if (playingSpeedCorrected)
        position *= SpeedCorrection::ratio45to33;

    const auto outcome = edits().split (row, position);
    followReplacedTrack (outcome.converted);

    using Result = TrackEdits::SplitOutcome::Result;

    if (outcome.result == Result::noTrack)
        return false;

    if (outcome.result == Result::notConverted)
        return true;

    if (outcome.result == Result::split)
    {
        pausedPosition = -1.0;

        if (outcome.secondPartRow >= 0)
        {
            trackList.updateContent();
            trackList.repaint();
        }

        stopButton.setEnabled (player != nullptr && player->isPlaying());
        splitButton.setEnabled (false);
    }

    seekSlider.setEnabled (false);
    seekSlider.setValue (0.0, juce::sendNotificationSync);
    seekSlider.setTimeText ({}, false);
    seekSlider.repaint();
    return true;
}

void TrackPage::clickApply (const TrackEffects& effects)
{
    clickStop();

    const auto outcome = edits().apply (trackList.getSelectedRows(), effects);

    for (const auto& replaced : outcome.decoded)
        followReplacedTrack (replaced);

    // After a failure the tracks are as they were: the effects stay chosen, to be applied again.
    if (! outcome.complete)
        return;

    for (auto* toggle : { &denoiserToggle, &declickerToggle, &normalizerToggle, &speedToggle })
        toggle->setToggleState (false, juce::dontSendNotification);

    playShowsPlay = true;
    showPlayCaption();
}

void TrackPage::stopCaptureAndPlayer()
{
    // A capture never runs here: the capture page ends its runs when it is left.
    if (player != nullptr)
    {
        if (player->isPlaying())
            player->setStopRequested (true);
        else
            deletePlayer();
    }
}

void TrackPage::clickNewCapture()
{
    stopCaptureAndPlayer();

    if (model->getNumTracks() > 0)
    {
        if (Prompts::get().showYesNoCancel (Prompts::Icon::warning, tr ("Delete Track(s)"),
                                            tr ("Are you sure to delete all your tracks"), tr ("yes"), tr ("no"),
                                            tr ("cancel"))
            == 1)
        {
            model->deleteAllTrackFiles (true);
            model->resetProject();
            trackList.updateContent();
            jumpToPage (albumPageIndex, *this);
        }
    }
    else
    {
        jumpToPage (albumPageIndex, *this);
    }

    dropProcessedCopy();
}

void TrackPage::clickAddTrack()
{
    stopCaptureAndPlayer();

    if (model->getProjectType() == ProjectType::ripVinyls)
    {
        jumpToPage (currentPageIndex - 1, *this);
        model->recordState() = RecordState::trackStarted;
    }
    else
    {
        const auto files = Prompts::get().chooseFilesToOpen (tr ("Choose some audio files to convert..."),
                                                             juce::File::getCurrentWorkingDirectory(),
                                                             "*.wav;*.mp3;*.ogg;*.flac;*.aiff;*.aif;*.m4a");

        for (auto& file : files)
        {
            model->importAudioFile (file.getFullPathName());
            trackList.updateContent();
            trackList.repaint();
        }
    }

    dropProcessedCopy();
}

//==============================================================================
void TrackPage::timerCallback()
{
    const bool playing = player != nullptr && player->isPlaying();
    stopButton.setEnabled (playing);
    seekSlider.setEnabled (pausedPosition != -1.0 || playing);

    bool splitOffForOtherRow = false;

    if (player != nullptr && ! playing)
    {
        // Paused (the position is kept) or at the end of the file (back to idle).
        player->stop();
        deletePlayer();
        stopTimer();

        if (pausedPosition == -1.0)
            clickStop();
    }
    else if (playing)
    {
        const int position = player->getPlayPosition();

        if (! seekSlider.isDragging())
            seekSlider.setValue (position, juce::sendNotificationSync);

        seekSlider.showPosition (position, false);

        if (trackList.getLastClickedRow() != playingRow)
        {
            showPlayCaption();
            splitButton.setEnabled (false);
            splitOffForOtherRow = true;
        }
        else
        {
            splitButton.setEnabled (true);
            playButton.setButtonText (tr ("Pause"));
        }
    }

    if (player != nullptr && player->isStopRequested() && player->isPlaying())
    {
        player->stop();
        deletePlayer();
        stopTimer();
        seekSlider.setValue (0.0, juce::sendNotificationSync);
        playButton.setEnabled (true);
        stopButton.setEnabled (false);
    }
    else if (seekSlider.getTimeText().isEmpty())
    {
        showPlayCaption();
        pausedPosition = -1.0;
        stopButton.setEnabled (false);
        splitButton.setEnabled (false);
    }
    else
    {
        stopButton.setEnabled (true);

        if (! splitOffForOtherRow)
            splitButton.setEnabled (true);
    }

    seekSlider.repaint();
    model->setPreviewPlayer (player);
    seekSlider.getTimeLabel()->repaint();
}

//==============================================================================
TrackEdits TrackPage::edits()
{
    return TrackEdits (*model, Prompts::get(), workers, effectsCache);
}

void TrackPage::followReplacedTrack (const ReplacedTrack& replaced)
{
    if (! replaced.happened())
        return;

    if (playingPath == replaced.oldPath)
        playingPath = replaced.newPath;

    playingRow = model->indexOfTrack (playingPath);
    trackList.updateContent();
    trackList.repaint();
}

void TrackPage::dropProcessedCopy()
{
    effectsCache.drop();
}
