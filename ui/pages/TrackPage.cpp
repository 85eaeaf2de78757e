#include "ui/pages/TrackPage.h"
#include "app/AppModel.h"
#include "base/FileMovePair.h"
#include "base/Prompts.h"
#include "capture/TrackPlayer.h"
#include "encoding/WavConvertor.h"
#include "processing/TrackFilters.h"
#include "base/FileCopyWindow.h"
#include "base/FileRules.h"
#include "processing/SpeedCorrection.h"
#include "processing/TrackFileOps.h"
#include "ui/WizardFrame.h"

namespace
{
    constexpr int albumPageIndex = 2;
    constexpr int timerIntervalMs = 10;

    const char* const playTooltip = "Click here to play the current track";
    const char* const previewTooltip = "Click here to preview the current track with the selected effect(s) applied";

    bool isWavPath (const juce::String& path)
    {
        return path.endsWithIgnoreCase (".wav");
    }

    juce::String stemOf (const juce::String& path)
    {
        return path.upToLastOccurrenceOf (".", false, false);
    }

    /** Runs a WAV conversion with the model's output format at WAV and its decoding flag set, as every decode of a
        track must, and puts both back afterwards. */
    bool convertToWav (AppModel& model, const juce::String& source, const juce::String& destination)
    {
        const int previousFormat = model.getOutputFormat();
        const bool previousDecoding = model.isDecodingToWav();
        model.setOutputFormat (OutputFormat::wav);
        model.setDecodingToWav (true);
        const bool ok = WavConvertor().convert (source, destination, &model);
        model.setDecodingToWav (previousDecoding);
        model.setOutputFormat (previousFormat);
        return ok;
    }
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

juce::String TrackPage::tr (const juce::String& text) const
{
    return model->translate (text);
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
TrackPage::EffectSettings TrackPage::readEffectSettings() const
{
    EffectSettings s;
    s.denoise = denoiserToggle.getToggleState() ? (int) denoiserSlider.getValue() : -1;
    s.declick = declickerToggle.getToggleState() ? (int) declickerSlider.getValue() : -1;
    s.normalize = normalizerToggle.getToggleState();
    s.speed = speedToggle.getToggleState();
    return s;
}

void TrackPage::buttonClicked (juce::Button* button)
{
    const auto settings = readEffectSettings();
    currentRow = trackList.getLastClickedRow();
    bool keepCaption = false;

    if (button == &playButton)
        keepCaption = ! clickPlay (settings);
    else if (button == &stopButton)
        clickStop();
    else if (button == &splitButton)
        keepCaption = ! clickSplit (settings);
    else if (button == &applyButton)
        clickApply (settings);
    else if (button == &newCaptureButton)
        clickNewCapture();
    else if (button == &addTrackButton)
        clickAddTrack();

    model->setPreviewPlayer (player);

    if (! keepCaption)
    {
        playShowsPlay = ! readEffectSettings().any();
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
bool TrackPage::clickPlay (const EffectSettings& settings)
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
        return clickPlay (settings);
    }

    double start = 0.0;

    if (pausedPosition != -1.0 && playingRow == currentRow)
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

    const auto file = applyEffectsToTrack (currentRow, settings.denoise, settings.declick, settings.normalize);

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
    playingSpeedCorrected = settings.speed && file == processedFile;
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

bool TrackPage::clickSplit (const EffectSettings& settings)
{
    if (pausedPosition == -1.0)
    {
        clickPlay (settings);

        if (pausedPosition == -1.0)
        {
            clickStop();
            return true;
        }
    }

    // The track that was playing is cut, whichever row was clicked since and wherever it stands in the list now.
    const int row = model->indexOfTrack (playingPath);

    if (! juce::isPositiveAndBelow (row, model->getNumTracks()))
        return false;

    auto track = juce::File::createFileWithoutCheckingPath (model->getTrackPath (row));

    if (! track.existsAsFile())
        return false;

    if (! isWavPath (track.getFullPathName()))
    {
        // The user's file stays as it is: its WAV goes to a free name beside it, and the split stops when the
        // conversion fails.
        const auto wav = firstFreeSibling (track.getParentDirectory(), track.getFileNameWithoutExtension(), ".wav",
                                           SiblingNumbering::bracketed);

        if (! convertToWav (*model, track.getFullPathName(), wav.getFullPathName()))
            return true;

        model->setTrack (row, OutputFormat::wav, {});
        model->setTrackPath (row, wav.getFullPathName());
        playingPath = wav.getFullPathName();
        model->setTrackCreatedByProgram (row, true);
        track = wav;
        dropProcessedCopy();
    }

    const auto stem = stemOf (track.getFullPathName());
    const auto first = juce::File::createFileWithoutCheckingPath (stem + "_start.wav");
    const auto second = juce::File::createFileWithoutCheckingPath (stem + "_end.wav");

    if (player != nullptr)
        playSampleRate = player->getSampleRate();

    double position = seekSlider.getValue() / playSampleRate;

    // A speed-corrected preview runs 27/20 times as long as the track itself.
    if (playingSpeedCorrected)
        position *= SpeedCorrection::ratio45to33;

    if (TrackFileOps (track).split (position, first, second))
    {
        pausedPosition = -1.0;

        // The second part is put in place first: once the first part replaces the track, both halves are listed.
        const auto secondPlace = firstFreeSibling (track.getParentDirectory(), track.getFileNameWithoutExtension(),
                                                   track.getFileExtension(), SiblingNumbering::bracketed);

        if (copyOrMoveFile (second, secondPlace, true) && copyOrMoveFile (first, track, true))
        {
            model->insertTrack (row + 1, secondPlace.getFullPathName(), OutputFormat::wav, true);
            trackList.updateContent();
            trackList.repaint();
        }
        else
        {
            secondPlace.deleteFile();
        }

        dropProcessedCopy();
        stopButton.setEnabled (player != nullptr && player->isPlaying());
        splitButton.setEnabled (false);
    }

    first.deleteFile();
    second.deleteFile();

    seekSlider.setEnabled (false);
    seekSlider.setValue (0.0, juce::sendNotificationSync);
    seekSlider.setTimeText ({}, false);
    seekSlider.repaint();
    return true;
}

void TrackPage::clickApply (const EffectSettings& settings)
{
    clickStop();

    const auto selected = trackList.getSelectedRows();
    bool applied = false;

    if (selected.size() == 1 && selected[0] == cachedRow && isCached (cachedRow, settings))
        applied = copyFileWithProgress (processedFile, processedSource);

    if (! applied && settings.any())
    {
        // The rows are taken by path before the first run: a decode may change an entry's path.
        juce::StringArray paths;

        for (int k = 0; k < selected.size(); ++k)
            paths.addIfNotAlreadyThere (model->getTrackPath (selected[k]));

        for (auto& path : paths)
        {
            const int row = model->indexOfTrack (path);

            if (row < 0)
                continue;

            const auto file = applyEffectsToTrack (row, settings.denoise, settings.declick, settings.normalize);

            if (file.existsAsFile() && file == processedFile)
                copyOrMoveFile (processedFile, processedSource, true);
        }
    }

    for (auto* toggle : { &denoiserToggle, &declickerToggle, &normalizerToggle, &speedToggle })
        toggle->setToggleState (false, juce::dontSendNotification);

    dropProcessedCopy();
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
bool TrackPage::isCached (int row, const EffectSettings& settings) const
{
    return processedSource.existsAsFile() && processedFile.existsAsFile() && row == cachedRow
           && settings == cachedSettings && model->getTrackPath (row) == cachedPath
           && processedSource.getFullPathName() == cachedPath && processedSource.getSize() == cachedSize
           && processedSource.getLastModificationTime() == cachedModificationTime;
}

void TrackPage::dropProcessedCopy()
{
    if (processedFile.existsAsFile())
        processedFile.deleteFile();

    processedFile = juce::File();
    processedSource = juce::File();
    cachedRow = -1;
    cachedSettings = {};
    cachedPath = {};
    cachedSize = -1;
    cachedModificationTime = {};
}

bool TrackPage::decodeTrack (int row)
{
    const auto path = model->getTrackPath (row);
    const int previousFormat = model->getOutputFormat();
    model->setOutputFormat (OutputFormat::wav);

    FileMovePair pair (juce::File::createFileWithoutCheckingPath (stemOf (path) + ".wav"));
    const auto wavPath = pair.chooseOtherTarget();
    bool decoded = false;

    if (wavPath.isNotEmpty())
    {
        decoded = convertToWav (*model, path, wavPath);

        if (decoded)
        {
            // The WAV takes the track's place in the list; an entry that already named it goes.
            if (model->indexOfTrack (wavPath) != row && model->containsTrack (wavPath))
                model->removeTrack (wavPath);

            row = model->indexOfTrack (path);
            model->setTrack (row, OutputFormat::wav, wavPath);

            if (playingPath == path)
                playingPath = wavPath;

            model->setTrackCreatedByProgram (row, true);
            model->addTempFile (wavPath);
            playingRow = model->indexOfTrack (playingPath);
            trackList.updateContent();
            trackList.repaint();
        }
    }

    model->setOutputFormat (previousFormat);
    processedSource = wavPath.isNotEmpty() ? juce::File (wavPath) : juce::File();
    return decoded;
}

juce::File TrackPage::applyEffectsToTrack (int row, int denoise, int declick, bool normalize)
{
    EffectSettings settings;
    settings.denoise = denoise;
    settings.declick = declick;
    settings.normalize = normalize;
    settings.speed = speedToggle.getToggleState();

    if (! juce::isPositiveAndBelow (row, model->getNumTracks()))
        return {};

    if (isCached (row, settings))
        return processedFile;

    const auto trackFile = juce::File::createFileWithoutCheckingPath (model->getTrackPath (row));

    if (! settings.any())
        return trackFile;

    dropProcessedCopy();
    processedSource = trackFile;

    if (trackFile.existsAsFile() && ! isWavPath (trackFile.getFullPathName()))
    {
        const bool decoded = decodeTrack (row);
        row = decoded ? model->indexOfTrack (processedSource.getFullPathName()) : row;
    }

    processedFile = juce::File::createTempFile (juce::String (row + 1) + ".wav");
    const auto sourcePath = processedSource.getFullPathName();
    const auto sourceSize = processedSource.getSize();
    const auto sourceTime = processedSource.getLastModificationTime();

    bool ok = processedSource.existsAsFile() && copyFileWithProgress (processedSource, processedFile);

    if (ok && settings.speed)
    {
        auto copy = processedFile;

        if (! SpeedCorrection().resampleTrack (&copy, SpeedCorrection::ratio45to33))
        {
            processedFile.deleteFile();
            ok = false;
        }
    }

    if (ok && (denoise != -1 || declick != -1 || normalize))
    {
        TrackFilters filters;
        filters.applyFilters (processedFile, processedFile, denoise, declick, normalize);
    }

    cachedRow = row;
    cachedSettings = settings;
    cachedPath = sourcePath;
    cachedSize = sourceSize;
    cachedModificationTime = sourceTime;
    return processedFile;
}

bool TrackPage::copyFileWithProgress (const juce::File& source, const juce::File& destination)
{
    FileCopyWindow worker (source, destination, false);
    worker.runThread (juce::Thread::Priority::normal);
    return worker.succeeded;
}
