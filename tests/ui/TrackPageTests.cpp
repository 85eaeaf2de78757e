// The track page inside the wizard frame, on the test audio device: playback states, the split at the paused
// position, Preview and Apply, "Add a track" and "Do new capture". What the edits themselves do is tested with
// TrackEdits.
#include "support/ProgressWindowWatcher.h"
#include "support/TestAudioDevice.h"
#include "support/TestSupport.h"
#include "support/WizardFixture.h"
#include "app/AppModel.h"
#include "capture/TrackPlayer.h"
#include "processing/SpeedCorrection.h"
#include "ui/WizardFrame.h"
#include "ui/pages/FinalPage.h"
#include "ui/pages/TrackPage.h"

using namespace testing_support;

namespace
{
    // Frames in each device block. With file and device at the same rate, a playing position moves
    // in steps of this size, which is why the tests express positions as multiples of it.
    constexpr int block = 512;
    // 132300 frames, three seconds at 44100 Hz, which the slider shows as 3.00.
    constexpr int rampFrames = 3 * 44100;

    // The page's tests take the row from the argument of listBoxItemClicked, so the point in the
    // event is arbitrary.
    juce::MouseEvent leftClickOn (juce::Component& c)
    {
        const juce::Point<float> p (10.0f, 5.0f);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, now, p, now, 1, false);
    }

    // Highest absolute sample over all channels. An empty result gives -1, which no real peak can
    // be, so it cannot be mistaken for a silent file with its peak of 0.
    float peakOf (const juce::File& file)
    {
        const auto audio = readAudio (file);
        return audio.getNumSamples() > 0 ? audio.getMagnitude (0, audio.getNumSamples()) : -1.0f;
    }

    struct TrackPageTest : public FreshSettingsTest
    {
        std::unique_ptr<Wizard> wizard;
        TrackPage* page = nullptr;
        TestAudioDevice* device = nullptr;

        void SetUp() override
        {
            FreshSettingsTest::SetUp();
            wizard = std::make_unique<Wizard>();
            page = wizard->frame->getTrackPage();
            // Page indexes count from 0, while the window title counts from 1: index 3 is titled
            // page 4 of 7, so this is the fifth page.
            wizard->frame->showPage (4);
        }

        void TearDown() override
        {
            // The wizard is destroyed before the base fixture cleans up, so that it shuts down
            // while the settings it was created with are still in place.
            wizard.reset();
            FreshSettingsTest::TearDown();
        }

        AppModel& model() { return wizard->model(); }

        // Must run before a test plays anything, since playUntil uses the device pointer. The rate
        // can differ from the file's to bring resampling into play.
        void openDevice (double rate = 44100.0)
        {
            device = installTestDevice (model().getDeviceManager(), { 2, 2, rate, block });
            ASSERT_NE (device, nullptr);
        }

        /** A three-second 44100 Hz WAV file listed as a track: a ramp, so every sample tells its place. */
        juce::File addRamp (const juce::String& name, int frames = rampFrames)
        {
            return addFile (name, makeRamp (2, frames));
        }

        // Half a second at 44100 Hz with a known peak, for the tests that tell a processed file
        // from an untouched one by its level.
        juce::File addTone (const juce::String& name, float amplitude)
        {
            return addFile (name, makeTone (2, 22050, 440.0, 44100.0, amplitude));
        }

        juce::File addFile (const juce::String& name, const juce::AudioBuffer<float>& audio)
        {
            const auto file = wizard->temp.file (name);
            EXPECT_TRUE (writeWav (file, audio, 44100.0));
            model().addTrack (file.getFullPathName(), OutputFormat::wav, true);
            // The box has to learn its new row count before a test can select the track.
            page->trackList.updateContent();
            return file;
        }

        // A real click does both of these, and the page depends on both: Play goes by the last
        // clicked row, Apply by the selected rows. Calling the click handler alone would leave the
        // selection as it was.
        void clickRow (int row)
        {
            page->trackList.selectRow (row);
            page->trackList.listBoxItemClicked (row, leftClickOn (page->trackList));
        }

        // Calls the page's handler at once, without going through the button. It therefore works
        // on a disabled button too, and it does not flip a toggle: tests set the toggle state
        // themselves first.
        void click (juce::Button& button) { page->buttonClicked (&button); }

        /** Lets the device pull blocks, one at a time with the message loop running in between, until the
            condition holds. A block that finds the player's read-ahead buffer still empty leaves the position
            where it is; the next one, once the buffer has filled, moves it on. */
        bool playUntil (std::function<bool()> done)
        {
            return pumpUntil (
                [&]
                {
                    // Checked before a block is queued, so that no extra block is played when the
                    // condition already holds. The exact positions that playTo expects depend on
                    // this.
                    if (done())
                        return true;
                    device->queueSilence (block, block);
                    return device->waitUntilDelivered() && done();
                });
        }

        /** Plays until the player's position reaches the sample, then lets the page's timer bring the slider
            there. */
        void playTo (int position)
        {
            ASSERT_NE (page->getPlayer(), nullptr);
            ASSERT_TRUE (playUntil ([&] { return page->getPlayer()->getPlayPosition() >= position; }));
            // Holds when the target lies a whole number of blocks from where playback began and
            // both rates are equal. From 0 a target of 20 blocks is 10240; from 30000 a target
            // must be 30000 plus a multiple of 512.
            EXPECT_EQ (page->getPlayer()->getPlayPosition(), position);
            EXPECT_TRUE (pumpUntil ([&] { return page->seekSlider.getValue() == position; }));
        }

        bool titleBecomes (const juce::String& title)
        {
            // The title need not have changed yet when the click handler returns, so the check
            // runs the message loop while it waits.
            return pumpUntil ([&] { return wizard->title() == title; });
        }

        juce::String caption() const { return page->playButton.getButtonText(); }

        // The state with nothing playing and nothing paused. A paused position of -1 means that
        // there is none; 0 would be a valid place to resume. The caption is left out because it
        // depends on the chosen effects, so callers check it themselves.
        void expectIdle()
        {
            EXPECT_EQ (page->getPlayer(), nullptr);
            EXPECT_EQ (page->getPausedPosition(), -1.0);
            EXPECT_FALSE (page->stopButton.isEnabled());
            EXPECT_FALSE (page->splitButton.isEnabled());
            EXPECT_FALSE (page->seekSlider.isEnabled());
            EXPECT_EQ (page->seekSlider.getValue(), 0.0);
            EXPECT_EQ (page->seekSlider.getTimeText(), "");
            EXPECT_EQ (model().getPreviewPlayer(), nullptr);
        }

        void expectPlaying()
        {
            ASSERT_NE (page->getPlayer(), nullptr);
            EXPECT_TRUE (page->getPlayer()->isPlaying());
            // The caption is waited for because it can lag behind the click: with an effect on it
            // still reads Preview straight after Play.
            EXPECT_TRUE (pumpUntil ([&] { return caption() == "Pause"; }));
            EXPECT_TRUE (page->stopButton.isEnabled());
            EXPECT_TRUE (page->splitButton.isEnabled());
            EXPECT_TRUE (page->seekSlider.isEnabled());
            EXPECT_EQ (model().getPreviewPlayer(), page->getPlayer());
        }

        /** Pauses with the play button and waits for the timer to delete the paused player. */
        void pause()
        {
            click (page->playButton);
            // The position is stored during the click itself, but the player lives on until the
            // timer runs. Tests that go on before that would still find a player.
            EXPECT_NE (page->getPausedPosition(), -1.0);
            EXPECT_TRUE (pumpUntil ([&] { return page->getPlayer() == nullptr; }));
        }

        juce::StringArray names() { return trackNamesOf (model()); }
    };
}

//==============================================================================
TEST_F (TrackPageTest, PlayPauseSeekStopAndTheEndOfTheFile)
{
    openDevice();
    addRamp ("Track1.wav");
    addRamp ("Track2.wav");
    expectIdle();
    EXPECT_EQ (caption(), "Play");

    // Play: "Pause", with Stop and Split enabled; the slider follows the position.
    clickRow (0);
    click (page->playButton);
    expectPlaying();
    EXPECT_EQ (page->seekSlider.getMaximum(), (double) rampFrames);
    playTo (20 * block);
    EXPECT_EQ (page->seekSlider.getTimeText(), "0.23 / 3.00");

    // Pause keeps the position, the slider and its text; the timer deletes the player and stops.
    pause();
    EXPECT_EQ (page->getPausedPosition(), 20.0 * block);
    EXPECT_EQ (caption(), "Play");
    EXPECT_TRUE (page->stopButton.isEnabled());
    EXPECT_TRUE (page->splitButton.isEnabled());
    EXPECT_TRUE (page->seekSlider.isEnabled());
    EXPECT_EQ (page->seekSlider.getValue(), 20.0 * block);
    EXPECT_EQ (page->seekSlider.getTimeText(), "0.23 / 3.00");
    EXPECT_FALSE (page->isTimerRunning());
    EXPECT_EQ (model().getPreviewPlayer(), nullptr);

    // A moved slider: Play resumes there.
    page->seekSlider.setValue (30000.0, juce::sendNotificationSync);
    click (page->playButton);
    ASSERT_NE (page->getPlayer(), nullptr);
    EXPECT_EQ (page->getPlayer()->getPlayPosition(), 30000);
    playTo (30000 + 4 * block);

    // Stop: idle, and the next Play starts at 0.
    click (page->stopButton);
    expectIdle();
    click (page->playButton);
    ASSERT_NE (page->getPlayer(), nullptr);
    EXPECT_EQ (page->getPlayer()->getPlayPosition(), 0);

    // The end of the file returns to idle by itself.
    page->getPlayer()->setPlayPosition (rampFrames - 1000);
    EXPECT_TRUE (playUntil ([&] { return page->getPlayer() == nullptr; }));
    EXPECT_TRUE (pumpUntil ([&] { return page->seekSlider.getTimeText().isEmpty(); }));
    expectIdle();
    EXPECT_EQ (caption(), "Play");
}

TEST_F (TrackPageTest, AnotherRowClickedWhilePlayingThenPlayStartsIt)
{
    openDevice();
    addRamp ("Track1.wav");
    addRamp ("Track2.wav");
    clickRow (0);
    click (page->playButton);
    expectPlaying();
    playTo (10 * block);

    clickRow (1);
    EXPECT_TRUE (pumpUntil ([&] { return caption() == "Play"; }));
    EXPECT_FALSE (page->splitButton.isEnabled());
    EXPECT_TRUE (page->stopButton.isEnabled());
    ASSERT_NE (page->getPlayer(), nullptr);
    EXPECT_TRUE (page->getPlayer()->isPlaying());

    click (page->playButton);
    EXPECT_EQ (page->getPlayingRow(), 1);
    ASSERT_NE (page->getPlayer(), nullptr);
    EXPECT_EQ (page->getPlayer()->getPlayPosition(), 0);
    expectPlaying();
}

TEST_F (TrackPageTest, ChecksTheRowAndTheFileBeforePlaying)
{
    openDevice();
    const auto track = addRamp ("Track1.wav");
    const auto empty = wizard->temp.file ("Empty.wav");
    ASSERT_TRUE (writeWav (empty, juce::AudioBuffer<float> (2, 0), 44100.0));
    model().addTrack (empty.getFullPathName(), OutputFormat::wav);
    page->trackList.updateContent();

    // No click in the box yet, then a click below the last row: nothing plays.
    click (page->playButton);
    expectIdle();
    page->trackList.listBoxItemClicked (5, leftClickOn (page->trackList));
    click (page->playButton);
    expectIdle();

    // A file of no length plays nothing and leaves the slider's range as it was.
    const auto range = page->seekSlider.getRange();
    clickRow (1);
    click (page->playButton);
    EXPECT_EQ (page->seekSlider.getRange(), range);
    EXPECT_TRUE (playUntil ([&] { return page->getPlayer() == nullptr; }));

    // A track whose file is gone.
    track.deleteFile();
    clickRow (0);
    click (page->playButton);
    expectIdle();
}

TEST_F (TrackPageTest, A44100HzTrackOnA48000HzDeviceShowsItsOwnTimesAndSplitsWhereItPaused)
{
    openDevice (48000.0);
    const auto track = addRamp ("Track1.wav");
    clickRow (0);
    click (page->playButton);
    expectPlaying();
    EXPECT_EQ (page->seekSlider.getMaximum(), (double) rampFrames) << "the length in the file's own samples";

    // One second into the file is 44100 of its samples, whatever the device's rate.
    ASSERT_TRUE (playUntil ([&] { return page->getPlayer()->getPlayPosition() >= 44100; }));
    const int position = page->getPlayer()->getPlayPosition();
    EXPECT_LT (position, 44100 + block);
    EXPECT_TRUE (pumpUntil ([&] { return page->seekSlider.getValue() == position; }));
    EXPECT_TRUE (page->seekSlider.getTimeText().startsWith ("1.0")) << page->seekSlider.getTimeText();
    EXPECT_TRUE (page->seekSlider.getTimeText().endsWith (" / 3.00")) << page->seekSlider.getTimeText();

    pause();
    EXPECT_EQ (page->getPausedPosition(), (double) position);
    click (page->splitButton);
    ASSERT_EQ (model().getNumTracks(), 2);
    EXPECT_NEAR (readAudio (track).getNumSamples(), position, 1.0);
    EXPECT_NEAR (readAudio (juce::File (model().getTrackPath (1))).getNumSamples(), rampFrames - position, 1.0);
}

TEST_F (TrackPageTest, SplitNamesTheSecondPartAfterTheTrackAndCutsAtThePausedPosition)
{
    openDevice();
    const auto track = addRamp ("Track3.wav");
    addRamp ("Track4.wav");
    const auto original = readAudio (track);

    // Split while the clicked track plays: it pauses and cuts there.
    clickRow (0);
    click (page->playButton);
    expectPlaying();
    playTo (20 * block);
    click (page->splitButton);

    EXPECT_EQ (names(), juce::StringArray ({ "Track3", "Track3(2)", "Track4" }));
    const auto first = readAudio (track);
    const auto second = readAudio (wizard->temp.file ("Track3(2).wav"));
    ASSERT_EQ (first.getNumSamples(), 20 * block);
    ASSERT_EQ (second.getNumSamples(), rampFrames - 20 * block);
    EXPECT_EQ (first.getSample (0, 20 * block - 1), original.getSample (0, 20 * block - 1));
    EXPECT_EQ (second.getSample (0, 0), original.getSample (0, 20 * block));
    EXPECT_FALSE (wizard->temp.file ("Track3_start.wav").exists());
    EXPECT_FALSE (wizard->temp.file ("Track3_end.wav").exists());
    EXPECT_FALSE (page->seekSlider.isEnabled());
    EXPECT_EQ (page->seekSlider.getValue(), 0.0);
    EXPECT_EQ (page->seekSlider.getTimeText(), "");
    EXPECT_FALSE (page->splitButton.isEnabled());

    // Paused on row 2, then row 0 clicked: the split cuts the track that was playing.
    clickRow (2);
    click (page->playButton);
    expectPlaying();
    playTo (10 * block);
    pause();
    clickRow (0);
    click (page->splitButton);
    EXPECT_EQ (names(), juce::StringArray ({ "Track3", "Track3(2)", "Track4", "Track4(2)" }));
    EXPECT_EQ (readAudio (wizard->temp.file ("Track4.wav")).getNumSamples(), 10 * block);
    EXPECT_EQ (readAudio (track).getNumSamples(), 20 * block);

    // Paused, then rows above it removed from the list: the split still cuts the track that was playing.
    clickRow (3);
    click (page->playButton);
    expectPlaying();
    playTo (5 * block);
    pause();
    page->trackList.selectRow (0);
    page->trackList.selectRow (1, false, false);
    page->trackList.runMenuItem (TrackList::removeTrackItem, 0);
    EXPECT_EQ (page->getPlayingRow(), 1);
    click (page->splitButton);
    EXPECT_EQ (names(), juce::StringArray ({ "Track4", "Track4(2)", "Track4(3)" }));
    EXPECT_EQ (readAudio (wizard->temp.file ("Track4(2).wav")).getNumSamples(), 5 * block);
    EXPECT_EQ (readAudio (track).getNumSamples(), 20 * block);

    // Nothing plays or is paused: Split plays the clicked row, finds no pause and stops.
    click (page->splitButton);
    EXPECT_EQ (model().getNumTracks(), 3);
    expectIdle();
}

TEST_F (TrackPageTest, SplitOfASpeedCorrectedPreviewCutsTheTrackAtItsOwnTime)
{
    openDevice();
    const auto track = addRamp ("Track1.wav");
    page->speedToggle.setToggleState (true, juce::dontSendNotification);
    clickRow (0);
    click (page->playButton);
    EXPECT_EQ (caption(), "Preview");
    expectPlaying();
    EXPECT_NEAR (page->seekSlider.getMaximum(), rampFrames / SpeedCorrection::ratio45to33, 2 * 960.0);

    playTo (27 * block);
    pause();
    EXPECT_EQ (page->getPausedPosition(), 27.0 * block);
    click (page->splitButton);
    ASSERT_EQ (model().getNumTracks(), 2);
    EXPECT_NEAR (readAudio (track).getNumSamples(), 27.0 * block * SpeedCorrection::ratio45to33, 1.0);
}

TEST_F (TrackPageTest, SplitOfANonWavTrackListsItsWavInItsRowAndKeepsCuttingThatTrack)
{
    openDevice();
    const auto flac = wizard->temp.file ("Song.flac");
    ASSERT_TRUE (writeFlac (flac, makeTone (2, 44100, 440.0, 44100.0), 44100.0));
    model().addTrack (flac.getFullPathName(), OutputFormat::flac);
    page->trackList.updateContent();
    addRamp ("After.wav");

    clickRow (0);
    click (page->playButton);
    expectPlaying();
    playTo (10 * block);
    pause();
    click (page->splitButton);
    EXPECT_EQ (names(), juce::StringArray ({ "Song", "Song(2)", "After" }));
    EXPECT_EQ (page->getPlayingRow(), 0) << "the track that played is its WAV now";
    EXPECT_EQ (readAudio (wizard->temp.file ("Song.wav")).getNumSamples(), 10 * block);
    EXPECT_TRUE (flac.existsAsFile());

    // The converted track is the one that plays now: pausing and splitting again cuts it.
    clickRow (0);
    click (page->playButton);
    expectPlaying();
    playTo (4 * block);
    pause();
    click (page->splitButton);
    EXPECT_EQ (names(), juce::StringArray ({ "Song", "Song(3)", "Song(2)", "After" }));
    EXPECT_EQ (readAudio (wizard->temp.file ("Song.wav")).getNumSamples(), 4 * block);
}

//==============================================================================
TEST_F (TrackPageTest, PreviewPlaysTheProcessedCopyAndAListEditDropsIt)
{
    openDevice();
    const auto track = addTone ("Track1.wav", 0.3f);
    addTone ("Track2.wav", 0.3f);

    // Preview plays the copy; the caption and the tooltip say so.
    page->normalizerToggle.setToggleState (true, juce::dontSendNotification);
    clickRow (0);
    click (page->playButton);
    EXPECT_EQ (caption(), "Preview");
    EXPECT_EQ (page->playButton.getTooltip(),
               "Click here to preview the current track with the selected effect(s) applied");
    ASSERT_NE (page->getPlayer(), nullptr);
    const auto copy = page->getProcessedFile();
    EXPECT_TRUE (copy.existsAsFile());
    EXPECT_NE (copy, track);
    EXPECT_NEAR (peakOf (copy), 0.8f, 0.01f);
    click (page->stopButton);

    // Play again with the same effects: the same copy, no worker.
    {
        ProgressWindowWatcher watcher;
        click (page->playButton);
        EXPECT_EQ (page->getProcessedFile(), copy);
        EXPECT_FALSE (watcher.seen());
        click (page->stopButton);
    }

    // An edit in the list drops the copy.
    page->trackList.runMenuItem (TrackList::mergeItem, 0);
    EXPECT_FALSE (copy.exists());

    page->normalizerToggle.setToggleState (false, juce::dontSendNotification);
    click (page->normalizerToggle);
    EXPECT_EQ (caption(), "Play");
    EXPECT_EQ (page->playButton.getTooltip(), "Click here to play the current track");
}

TEST_F (TrackPageTest, ApplyWritesWhatPreviewPlayedAndClearsTheToggles)
{
    openDevice();
    const auto a = addTone ("A.wav", 0.3f), b = addTone ("B.wav", 0.3f), c = addTone ("C.wav", 0.3f);

    page->normalizerToggle.setToggleState (true, juce::dontSendNotification);
    page->trackList.selectRow (0);
    page->trackList.selectRow (2, false, false);
    click (page->applyButton);
    EXPECT_NEAR (peakOf (a), 0.8f, 0.01f);
    EXPECT_NEAR (peakOf (b), 0.3f, 0.01f);
    EXPECT_NEAR (peakOf (c), 0.8f, 0.01f);
    EXPECT_FALSE (page->normalizerToggle.getToggleState());
    EXPECT_EQ (caption(), "Play");
    EXPECT_EQ (page->getProcessedFile(), juce::File());

    // After a Preview of the one selected row, Apply copies the preview over it without filtering again.
    page->normalizerToggle.setToggleState (true, juce::dontSendNotification);
    clickRow (1);
    click (page->playButton);
    click (page->stopButton);
    const auto preview = readAudio (page->getProcessedFile());
    ASSERT_GT (preview.getNumSamples(), 0);
    {
        ProgressWindowWatcher watcher;
        click (page->applyButton);
        EXPECT_FALSE (watcher.titles.contains ("Applying filters...")) << watcher.titles.joinIntoString (", ");
    }
    const auto applied = readAudio (b);
    ASSERT_EQ (applied.getNumSamples(), preview.getNumSamples());
    for (int i = 0; i < applied.getNumSamples(); i += 97)
        ASSERT_EQ (applied.getSample (0, i), preview.getSample (0, i));
    EXPECT_FALSE (page->normalizerToggle.getToggleState());
}

TEST_F (TrackPageTest, AFailedApplySaysWhyAndKeepsTheEffectsOn)
{
    openDevice();
    const auto track = addTone ("Track1.wav", 0.3f);
    juce::MemoryBlock before;
    ASSERT_TRUE (track.loadFileAsData (before));

    page->normalizerToggle.setToggleState (true, juce::dontSendNotification);
    clickRow (0);
    click (page->playButton);
    click (page->stopButton);

    // The preview's copy cannot be written over the track.
    ScriptedPrompts prompts;
    prompts.answer (0);
    {
        const FileSizeLimit limit (1000);
        click (page->applyButton);
    }

    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_TRUE (prompts.records[0].text.startsWith ("An error occured when trying to move the track\n"))
        << prompts.records[0].text;
    EXPECT_TRUE (page->normalizerToggle.getToggleState());
    EXPECT_EQ (caption(), "Preview");
    juce::MemoryBlock after;
    ASSERT_TRUE (track.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (names(), juce::StringArray ("Track1"));
}

//==============================================================================
TEST_F (TrackPageTest, AddATrackInBothModes)
{
    // Rip mode: back to the capture page, and the next capture goes on numbering.
    wizard->frame->showPage (4);
    ScriptedPrompts prompts;
    EXPECT_EQ (page->addTrackButton.getTooltip(), "Capture new tracks to add");
    EXPECT_TRUE (page->newCaptureButton.isVisible());
    click (page->addTrackButton);
    EXPECT_EQ (currentPageIndex, 3);
    EXPECT_EQ (wizard->visiblePage(), 3);
    EXPECT_TRUE (titleBecomes ("Sulcora -- Page 4 / 7"));
    EXPECT_EQ (model().recordState().load(), RecordState::trackStarted);

    // Encode mode: the multi-file chooser; each file chosen is imported.
    model().setProjectType (ProjectType::encodeFiles);
    wizard->frame->showPage (4);
    EXPECT_EQ (page->addTrackButton.getTooltip(), "Browse for files to convert");
    EXPECT_FALSE (page->newCaptureButton.isVisible());
    const auto one = wizard->temp.file ("One.wav"), two = wizard->temp.file ("Two.wav");
    ASSERT_TRUE (writeWav (one, makeTone (2, 441, 440.0, 44100.0), 44100.0));
    ASSERT_TRUE (writeWav (two, makeTone (2, 441, 440.0, 44100.0), 44100.0));
    prompts.answerFiles ({ two, one });
    click (page->addTrackButton);
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].kind, "openMany");
    EXPECT_EQ (prompts.records[0].title, "Choose some audio files to convert...");
    EXPECT_EQ (prompts.records[0].start, juce::File::getCurrentWorkingDirectory());
    EXPECT_EQ (prompts.records[0].patterns, "*.wav;*.mp3;*.ogg;*.flac;*.aiff;*.aif;*.m4a");
    EXPECT_EQ (names(), juce::StringArray ({ "Two", "One" }));
    EXPECT_EQ (page->trackList.getNumRows(), 2);
    EXPECT_EQ (currentPageIndex, 4);

    prompts.answerFiles ({});
    click (page->addTrackButton);
    EXPECT_EQ (model().getNumTracks(), 2);
}

TEST_F (TrackPageTest, DoNewCaptureWithAndWithoutTracks)
{
    ScriptedPrompts prompts;

    // Without tracks: straight to the album page, the model is not reset.
    click (page->newCaptureButton);
    EXPECT_TRUE (prompts.records.empty());
    EXPECT_EQ (currentPageIndex, 2);
    EXPECT_EQ (wizard->visiblePage(), 2);
    EXPECT_TRUE (titleBecomes ("Sulcora -- Page 3 / 7"));
    EXPECT_FALSE (model().isDestDirLocked());

    // With tracks: "no" changes nothing, "yes" deletes every track file and starts a new project.
    wizard->frame->showPage (4);
    const auto one = wizard->addTrack ("Track1.wav"), two = wizard->addTrack ("Track2.wav");
    page->trackList.updateContent();
    prompts.answer (2);
    click (page->newCaptureButton);
    EXPECT_EQ (currentPageIndex, 4);
    EXPECT_EQ (model().getNumTracks(), 2);
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].kind, "yesNoCancel");
    EXPECT_EQ (prompts.records[0].icon, Prompts::Icon::warning);
    EXPECT_EQ (prompts.records[0].title, "Delete Track(s)");
    EXPECT_EQ (prompts.records[0].text, "Are you sure to delete all your tracks");
    EXPECT_EQ (prompts.records[0].buttons, juce::StringArray ({ "yes", "no", "cancel" }));

    prompts.answer (1).answer (0);
    click (page->newCaptureButton);
    EXPECT_EQ (prompts.records[2].text, "All Files have been deleted sucessfully");
    EXPECT_FALSE (one.exists() || two.exists());
    EXPECT_EQ (model().getNumTracks(), 0);
    EXPECT_FALSE (model().isDestDirLocked());
    EXPECT_EQ (currentPageIndex, 2);
    EXPECT_TRUE (titleBecomes ("Sulcora -- Page 3 / 7"));
}

TEST_F (TrackPageTest, LeavingThePageEndsPlaybackAndForgetsThePausedPosition)
{
    const struct
    {
        const char* what;
        int mode;
        bool paused;
        bool back;
    } cases[] = {
        { "Next while playing", ProjectType::ripVinyls, false, false },
        { "Next while paused", ProjectType::ripVinyls, true, false },
        { "Back while playing", ProjectType::encodeFiles, false, true },
        { "Back while paused", ProjectType::encodeFiles, true, true },
    };

    openDevice();
    addRamp ("Track1.wav");
    addRamp ("Track2.wav");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        model().setProjectType (c.mode);
        wizard->frame->showPage (4);
        clickRow (1);
        click (page->playButton);
        expectPlaying();
        playTo (10 * block);
        if (c.paused)
            pause();

        if (c.back)
            wizard->back();
        else
            wizard->next();
        ASSERT_NE (currentPageIndex, 4);

        expectIdle();
        EXPECT_EQ (caption(), "Play");
        EXPECT_FALSE (page->isTimerRunning());

        // Back on the page, Play starts the clicked track from its beginning.
        wizard->frame->showPage (4);
        expectIdle();
        clickRow (1);
        click (page->playButton);
        ASSERT_NE (page->getPlayer(), nullptr);
        EXPECT_EQ (page->getPlayer()->getPlayPosition(), 0);
        click (page->stopButton);
    }
}

TEST_F (TrackPageTest, AfterEncodeAgainPlayNeverResumesAnotherFileFromTheOldPosition)
{
    ScriptedPrompts prompts;
    openDevice();
    model().setProjectType (ProjectType::encodeFiles);
    wizard->frame->showPage (4);
    addRamp ("Old.wav");
    clickRow (0);
    click (page->playButton);
    expectPlaying();
    playTo (20 * block);
    pause();

    // Through the final page's "Encode again" to a new list, whose first row is another file.
    wizard->frame->showPage (6);
    wizard->frame->getFinalPage()->startOverButton.triggerClick();
    ASSERT_TRUE (titleBecomes ("Sulcora -- Page 5 / 7"));
    ASSERT_EQ (model().getNumTracks(), 0);
    addRamp ("New.wav");

    expectIdle();
    EXPECT_EQ (caption(), "Play");
    clickRow (0);
    click (page->playButton);
    ASSERT_NE (page->getPlayer(), nullptr);
    EXPECT_EQ (page->getPlayer()->getPlayPosition(), 0);
    EXPECT_EQ (page->getPlayingRow(), 0);
    click (page->stopButton);
}
