// The capture page: its buttons, the capture engine's messages, the meter timer and its questions, on the test
// audio device.
#include "support/TestAudioDevice.h"
#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "capture/CaptureController.h"
#include "capture/CaptureCallback.h"
#include "capture/RecordingWriter.h"
#include "ui/pages/CapturePage.h"
#include "ui/pages/CaptureMeterTimer.h"

using namespace testing_support;

namespace
{
    /** Keeps every action message of the capture engine. */
    struct MessageLog : public juce::ActionListener
    {
        void actionListenerCallback (const juce::String& message) override { events.add (message); }
        int countOf (const juce::String& message) const
        {
            int n = 0;
            for (auto& e : events)
                n += e == message ? 1 : 0;
            return n;
        }
        juce::StringArray events;
    };

    /** Every text the status line took, in order. */
    struct StatusLog : public juce::Label::Listener
    {
        // A label reports only a real change of its text, so setting the same text again adds no
        // entry.
        void labelTextChanged (juce::Label* label) override { texts.add (label->getText()); }
        juce::StringArray texts;
    };
}

/** A capture page on the test device, recording into a temporary folder, with scripted questions. */
struct CapturePageTest : public FreshSettingsTest
{
    TempFolder temp;
    std::unique_ptr<AppModel> model;
    TestAudioDevice* device = nullptr;
    std::unique_ptr<CaptureController> controller;
    std::unique_ptr<CapturePage> page;
    ScriptedPrompts prompts;
    MessageLog log;

    void SetUp() override
    {
        FreshSettingsTest::SetUp();
        model = std::make_unique<AppModel>();
        model->setDestDir (temp.folder.getFullPathName());
        model->setPreamp (true);
        device = installTestDevice (model->getDeviceManager(), { 2, 2, 44100.0, 512 });
        ASSERT_NE (device, nullptr);
        CaptureCallback::setClock (device->clock());
        controller = std::make_unique<CaptureController> (model.get());
        page = std::make_unique<CapturePage> (model.get(), *controller);
        page->setSize (435, 345);
        controller->addActionListener (&log);
    }

    void TearDown() override
    {
        page = nullptr;
        controller = nullptr;
        EXPECT_TRUE (RecordingWriter::waitForAbandonedWriters (20000));
        CaptureCallback::setClock (nullptr);
        CaptureCallback::resetSameTimeCount();
        model = nullptr;
        FreshSettingsTest::TearDown();
    }

    // Calls the handler directly, so its immediate effects can be checked on the next line.
    // Anything the engine sends arrives later, through the message loop.
    void click (juce::Button& button) { page->buttonClicked (&button); }

    // The count is the total since the log was last cleared, not since this call: the "STARTED" of
    // a second run is waited for with count 2.
    bool waitFor (const juce::String& message, int count = 1, int timeoutMs = 10000)
    {
        return pumpUntil ([&] { return log.countOf (message) >= count; }, timeoutMs);
    }

    /** A block-aligned signal of the given level per channel. */
    static juce::AudioBuffer<float> tone (double seconds, float amplitude)
    {
        // Integer division drops the part of the last block that is not full: one second is 44100
        // samples, which gives 86 blocks or 44032 samples.
        return makeTone (2, (int) (seconds * 44100.0) / 512 * 512, 441.0, 44100.0, amplitude);
    }

    juce::String status() { return page->getTrackLabel().getText(); }
    bool statusShown() { return page->getTrackLabel().isVisible(); }
};

//==============================================================================
TEST_F (CapturePageTest, StartsWithRumbleOnEchoOffAndTheStatusHidden)
{
    EXPECT_TRUE (page->getRumbleButton().getToggleState());
    EXPECT_TRUE (model->isRumbleFilterOn());
    EXPECT_FALSE (page->getEchoButton().getToggleState());
    EXPECT_FALSE (model->isEchoOn());
    EXPECT_FALSE (statusShown());
    EXPECT_EQ (status(), "Waiting...");
    EXPECT_EQ (page->getCaptureButton().getTooltip(), "Start the rip");
    EXPECT_FALSE (page->getMeterTimer().isTimerRunning());

    page->getRumbleButton().setToggleState (false, juce::sendNotification);
    EXPECT_FALSE (model->isRumbleFilterOn());
}

TEST_F (CapturePageTest, TheScaleFollowsThePreamplifierSetting)
{
    for (bool preamp : { true, false })
    {
        SCOPED_TRACE (preamp ? "preamp" : "no preamp");
        model->setPreamp (preamp);
        page->createComponentSnapshot (page->getLocalBounds());

        juce::StringArray shown;
        for (auto* child : page->getChildren())
            if (dynamic_cast<juce::Label*> (child) != nullptr && child->isVisible())
                shown.add (child->getName());

        for (auto* name : { "L", "R", "dB", "maxDB", "minDB" })
            EXPECT_TRUE (shown.contains (name)) << name;
        for (auto* name : { "-10", "-30", "-50" })
            EXPECT_EQ (shown.contains (name), preamp) << name;
        for (auto* name : { "-30noPA", "-40noPA", "-50noPA", "-60noPA" })
            EXPECT_EQ (shown.contains (name), ! preamp) << name;
    }
}

//==============================================================================
TEST_F (CapturePageTest, StatusLineFollowsTheMessagesOfARecording)
{
    // Two tracks were recorded before: this run's first track is the third.
    model->addTrack (temp.file ("a.wav").getFullPathName(), OutputFormat::wav);
    model->addTrack (temp.file ("b.wav").getFullPathName(), OutputFormat::wav);

    click (page->getCaptureButton());
    EXPECT_TRUE (page->isCaptureRequested());
    EXPECT_TRUE (model->isDestDirLocked());
    EXPECT_EQ (page->getCaptureButton().getTooltip(), "Stop the rip");
    ASSERT_TRUE (waitFor ("STARTED"));
    EXPECT_TRUE (page->getCaptureButton().getState());
    EXPECT_TRUE (model->isCapturing());
    EXPECT_EQ (page->getMeterTimer().getTimerInterval(), 22);

    // What the device callback sends and counts while it records, and what a tick of the meter timer then shows.
    const struct
    {
        const char* message;
        juce::int64 samples; // where the recording stands in its track
        const char* status;
    } steps[] = { { "TRACK", -1, "Track 3" },           { "", 441000, "Track 3 (10.00)" },
                  { "", 2666727, "Track 3 (1:00.47)" }, { "STALED", -1, "Waiting..." },
                  { "", 4410, "Waiting..." }, // a count ahead of "TRACK" does not show
                  { "TRACK", 0, "Track 4 (0.00)" } };

    for (auto& s : steps)
    {
        // A track after the first goes to the next file, as the device callback numbers it.
        if (juce::String (s.message) == "TRACK" && &s != steps)
            controller->getWriter()->addToTrackNumber (1);
        if (*s.message != 0)
            page->actionListenerCallback (s.message);
        controller->getState()->trackSamples = s.samples;
        page->getMeterTimer().timerCallback();
        EXPECT_EQ (status(), s.status) << s.message << " " << s.samples;
        EXPECT_TRUE (statusShown()) << s.message;
    }

    page->getLeftMeter().setLevel (0.5f);
    page->getClipLight().setOn (true);
    page->getWaveform().addSample (0.0f);
    for (int i = 0; i < 127; ++i)
        page->getWaveform().addSample (0.5f);

    // A second click stops: "END" puts everything back.
    click (page->getCaptureButton());
    ASSERT_TRUE (waitFor ("END"));
    EXPECT_FALSE (page->getCaptureButton().getState());
    EXPECT_FALSE (model->isCapturing());
    EXPECT_FALSE (page->isCaptureRequested());
    EXPECT_EQ (page->getCaptureButton().getTooltip(), "Start the rip");
    EXPECT_FALSE (statusShown());
    EXPECT_EQ (page->getLeftMeter().getLevel(), 0.0f);
    EXPECT_FALSE (page->getClipLight().isOn());
    EXPECT_EQ (page->getWaveform().getEntry (0), 0.0f);
    EXPECT_FALSE (page->getMeterTimer().isTimerRunning());

    // A "TRACK" that the page did not ask for changes nothing.
    page->actionListenerCallback ("TRACK");
    EXPECT_FALSE (statusShown());
    EXPECT_TRUE (prompts.records.empty());
}

TEST_F (CapturePageTest, TheStatusLineCountsAtTheDevicesRateAndNamesTheFileBeingWritten)
{
    // A 48 kHz device, and Track1.wav and Track2.wav kept on disk from an earlier project (not in the list).
    device = installTestDevice (model->getDeviceManager(), { 2, 2, 48000.0, 512 });
    ASSERT_NE (device, nullptr);
    CaptureCallback::setClock (device->clock());
    for (auto* kept : { "Track1.wav", "Track2.wav" })
        ASSERT_TRUE (writeWav (temp.file (kept), makeTone (2, 480, 440.0, 48000.0), 48000.0));
    StatusLog statusLog;
    page->getTrackLabel().addListener (&statusLog);

    click (page->getCaptureButton());
    ASSERT_TRUE (waitFor ("STARTED"));
    page->getMeterTimer().stopTimer(); // ticked by hand below
    const auto second = makeTone (2, 48000, 441.0, 48000.0, 0.5f); // whole periods: a second joins the next
    for (int s = 0; s < 60; ++s)
    {
        // A second at a time, so that the test device, which runs far faster than real time, never outruns the disk.
        device->queueSignal (second, 512);
        ASSERT_TRUE (device->waitUntilDelivered());
        controller->getWriter()->waitUntilWritten();
    }
    ASSERT_TRUE (waitFor ("TRACK"));
    page->getMeterTimer().timerCallback();

    EXPECT_EQ (statusLog.texts[0], "Track 3") << "the file being written is Track3.wav";
    EXPECT_EQ (status(), "Track 3 (1:00.00)") << "sixty seconds at 48 kHz";
    page->getTrackLabel().removeListener (&statusLog);

    click (page->getCaptureButton());
    ASSERT_TRUE (waitFor ("END"));
    EXPECT_EQ (readAudio (temp.file ("Track3.wav")).getNumSamples(), 48000 * 60);
}

TEST_F (CapturePageTest, ARecordingEndedBySilenceLeavesThePageIdle)
{
    model->setThreshold (10);
    model->setMinSilence (1);
    model->setSilenceLength (2);
    StatusLog statusLog;
    page->getTrackLabel().addListener (&statusLog);

    click (page->getCaptureButton());
    ASSERT_TRUE (waitFor ("STARTED"));
    prompts.answer (1);
    device->queueSignal (tone (1.0, 0.5f), 512);
    device->queueSilence (44100 * 3, 512);
    ASSERT_TRUE (waitFor ("END", 1, 20000));

    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "End Capture");
    EXPECT_EQ (log.events, juce::StringArray ({ "STARTED", "TRACK", "STALED", "END" }));

    // "Waiting..." at the start is the label's first text already; the meter timer shows the track's time between.
    ASSERT_GE (statusLog.texts.size(), 2);
    EXPECT_EQ (statusLog.texts[0], "Track 1");
    for (int i = 1; i + 1 < statusLog.texts.size(); ++i)
        EXPECT_TRUE (statusLog.texts[i].startsWith ("Track 1 (")) << statusLog.texts[i];
    EXPECT_EQ (statusLog.texts.strings.getLast(), "Waiting...");

    EXPECT_FALSE (page->getCaptureButton().getState());
    EXPECT_EQ (page->getCaptureButton().getTooltip(), "Start the rip");
    EXPECT_FALSE (statusShown());
    EXPECT_EQ (page->getLeftMeter().getLevel(), 0.0f);
    EXPECT_EQ (page->getRightMeter().getLevel(), 0.0f);
    EXPECT_FALSE (model->isCapturing());
    EXPECT_EQ (model->getNumTracks(), 1);
    page->getTrackLabel().removeListener (&statusLog);
}

TEST_F (CapturePageTest, ADriverErrorStopsTheRunAndSaysSo)
{
    click (page->getTestButton());
    ASSERT_TRUE (waitFor ("STARTED"));
    EXPECT_TRUE (page->getTestButton().getState());
    EXPECT_EQ (status(), "Testing..");

    prompts.answer (1);
    page->actionListenerCallback ("ERROR");
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].kind, "message");
    EXPECT_EQ (prompts.records[0].icon, Prompts::Icon::warning);
    EXPECT_EQ (prompts.records[0].title, "Driver error !");
    EXPECT_EQ (prompts.records[0].text, "No Stream detected.\nTry choosing another capture device in the audio "
                                        "device options and then restart the Sulcora\n(the capture device has "
                                        "been reset to the default)");
    EXPECT_EQ (prompts.records[0].buttons, juce::StringArray ({ "ok" }));
    EXPECT_FALSE (statusShown());

    ASSERT_TRUE (waitFor ("END"));
    EXPECT_FALSE (page->isTesting());
    EXPECT_FALSE (page->getTestButton().getState());
    EXPECT_FALSE (controller->isRunning());
}

//==============================================================================
TEST_F (CapturePageTest, AFastDoubleClickStartsOneRunAndStopsIt)
{
    for (auto* button : { &page->getCaptureButton(), &page->getTestButton() })
    {
        SCOPED_TRACE (button->getName());
        log.events.clear();

        // Both clicks come before the engine's "STARTED" reaches the page.
        click (*button);
        click (*button);
        ASSERT_TRUE (waitFor ("END"));
        ASSERT_TRUE (drainMessages()); // the messages of a second run would have come by now
        EXPECT_EQ (log.events, juce::StringArray ({ "STARTED", "END" }));
        EXPECT_FALSE (controller->isRunning());
        EXPECT_FALSE (button->getState());
        EXPECT_FALSE (page->isCaptureRequested());
        EXPECT_FALSE (page->isTesting());
        EXPECT_FALSE (model->isCapturing());
        EXPECT_FALSE (page->getMeterTimer().isTimerRunning());
    }
}

TEST_F (CapturePageTest, EachRunKeepsTheOtherButtonsFromStartingAnother)
{
    // A test runs: Capture and Calibrate do nothing (Calibrate still switches the echo off).
    click (page->getTestButton());
    ASSERT_TRUE (waitFor ("STARTED"));
    EXPECT_EQ (page->getMeterTimer().getTimerInterval(), 22);
    click (page->getCaptureButton());
    EXPECT_FALSE (page->isCaptureRequested());
    click (page->getCalibrateButton());
    EXPECT_FALSE (page->isCalibrating());
    EXPECT_TRUE (prompts.records.empty()) << "no calibration question during a test";
    click (page->getTestButton());
    ASSERT_TRUE (waitFor ("END"));

    // A recording runs: Test only clears the preview, Calibrate does nothing, Param opens nothing.
    click (page->getCaptureButton());
    ASSERT_TRUE (waitFor ("STARTED", 2));
    for (int i = 0; i < 128; ++i)
        page->getWaveform().addSample (0.5f);
    click (page->getTestButton());
    EXPECT_FALSE (page->isTesting());
    EXPECT_EQ (page->getWaveform().getEntry (0), 0.0f);
    click (page->getCalibrateButton());
    click (page->getParamButton());
    EXPECT_FALSE (page->isCalibrating());
    EXPECT_TRUE (prompts.records.empty());
    EXPECT_TRUE (controller->isRunning());

    // ">>" asks the callback for the next track during a recording only.
    click (page->getNextTrackButton());
    EXPECT_TRUE (model->takeNextTrackRequest());
    click (page->getCaptureButton());
    ASSERT_TRUE (waitFor ("END", 2));
    click (page->getNextTrackButton());
    EXPECT_FALSE (model->takeNextTrackRequest());
    EXPECT_EQ (log.events, juce::StringArray ({ "STARTED", "END", "STARTED", "END" }));
}

TEST_F (CapturePageTest, WithoutADeviceTheButtonsStayIdleAndChangeNothing)
{
    model->setThreshold (17); // the user's calibrated threshold
    model->setEcho (true);
    page->getEchoButton().setToggleState (true, juce::dontSendNotification);
    model->getDeviceManager().closeAudioDevice();

    click (page->getTestButton());
    click (page->getCaptureButton());
    click (page->getCalibrateButton());
    ASSERT_TRUE (drainMessages());

    EXPECT_FALSE (page->isTesting());
    EXPECT_FALSE (page->isCaptureRequested());
    EXPECT_FALSE (page->isCalibrating());
    EXPECT_FALSE (page->getMeterTimer().isTimerRunning());
    EXPECT_FALSE (statusShown());
    EXPECT_FALSE (model->isDestDirLocked());
    EXPECT_EQ (model->getThreshold(), 17) << "the calibrated threshold stays";
    EXPECT_TRUE (model->isEchoOn());
    EXPECT_FALSE (model->exchangeCalibrationRequest (false)) << "no request left for a later run";
    EXPECT_TRUE (prompts.records.empty()) << "nothing to calibrate, nothing asked";
    EXPECT_TRUE (log.events.isEmpty());
}

//==============================================================================
TEST_F (CapturePageTest, CalibrationAsksFirstThenSetsTheThresholdFromFiveSeconds)
{
    model->setThreshold (20);

    // The echo goes off before the question; cancel starts nothing.
    model->setEcho (true);
    page->getEchoButton().setToggleState (true, juce::dontSendNotification);
    prompts.onPrompt = [&] (const PromptRecord&) { EXPECT_FALSE (model->isEchoOn()); };
    prompts.answer (0);
    click (page->getCalibrateButton());
    EXPECT_FALSE (page->getEchoButton().getToggleState());
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].kind, "okCancel");
    EXPECT_EQ (prompts.records[0].icon, Prompts::Icon::info);
    EXPECT_EQ (prompts.records[0].title, "Silence threshold calibration");
    EXPECT_EQ (prompts.records[0].text, "Silence threshold calibration : put the needle on the vinyl without "
                                        "playing it (lasts 5 seconds)");
    EXPECT_EQ (prompts.records[0].buttons, juce::StringArray ({ "ok", "cancel" }));
    EXPECT_FALSE (page->isCalibrating());
    EXPECT_EQ (model->getThreshold(), 20);
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (log.events.isEmpty());

    // OK: from -65, the highest block level of five seconds plus 5.
    prompts.onPrompt = nullptr;
    prompts.answer (1);
    click (page->getCalibrateButton());
    EXPECT_TRUE (page->isCalibrating());
    EXPECT_EQ (model->getThreshold(), -65);
    EXPECT_EQ (page->getMeterTimer().getTimerInterval(), 50);
    ASSERT_TRUE (waitFor ("STARTED"));
    EXPECT_TRUE (page->getCalibrateButton().getState());
    EXPECT_EQ (status(), "Calibrating...");

    // Every block at 80 x 0.05 / sqrt 2 = 2.83.
    device->queueSignal (makeTone (2, 44100 * 6, 44100.0 * 10 / 512, 44100.0, 0.05f), 512);
    ASSERT_TRUE (waitFor ("END", 1, 20000));
    EXPECT_EQ (model->getThreshold(), 7);
    EXPECT_FALSE (page->isCalibrating());
    EXPECT_FALSE (page->getCalibrateButton().getState());
    EXPECT_FALSE (statusShown());
}

TEST_F (CapturePageTest, CalibrateAgainStopsTheCalibration)
{
    prompts.answer (1);
    click (page->getCalibrateButton());
    ASSERT_TRUE (waitFor ("STARTED"));
    click (page->getCalibrateButton());
    EXPECT_FALSE (model->isCalibrating());
    EXPECT_FALSE (model->exchangeCalibrationRequest (false));
    ASSERT_TRUE (waitFor ("END"));
    EXPECT_FALSE (page->isCalibrating());
    EXPECT_FALSE (page->getCalibrateButton().getState());
    EXPECT_EQ (prompts.records.size(), 1u);
}

TEST_F (CapturePageTest, EchoAsksBeforeItGoesOn)
{
    auto& echo = page->getEchoButton();

    // The user ticks it: the question; cancel unticks it without a second question.
    prompts.answer (0);
    echo.setToggleState (true, juce::sendNotification);
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "Echo");
    EXPECT_EQ (prompts.records[0].text, "Toggle echoing of current audio source (will produce horrible output and "
                                        "capture if not needed) ");
    EXPECT_EQ (prompts.records[0].icon, Prompts::Icon::info);
    EXPECT_FALSE (echo.getToggleState());
    EXPECT_FALSE (model->isEchoOn());

    prompts.answer (1);
    echo.setToggleState (true, juce::sendNotification);
    EXPECT_TRUE (echo.getToggleState());
    EXPECT_TRUE (model->isEchoOn());

    // Unticking needs no question.
    echo.setToggleState (false, juce::sendNotification);
    EXPECT_FALSE (model->isEchoOn());
    EXPECT_EQ (prompts.records.size(), 2u);

    // During a calibration the echo stays off.
    model->beginCalibration();
    echo.setToggleState (true, juce::sendNotification);
    EXPECT_FALSE (echo.getToggleState());
    EXPECT_FALSE (model->isEchoOn());
    EXPECT_EQ (prompts.records.size(), 2u);
    model->endCalibration();
}

//==============================================================================
namespace
{
    /** Fills in the capture-parameter dialog once it is up (from inside its modal loop) and presses ok. */
    struct ParamDialogFiller : private juce::Timer
    {
        // The timer keeps firing while the dialog waits, because the modal loop still delivers
        // timer messages. That is the only way in, as the click that opens the dialog does not
        // return before it closes.
        ParamDialogFiller (juce::StringArray typed) : values (std::move (typed)) { startTimer (20); }

        void timerCallback() override
        {
            auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            // Not up yet: the timer tries again 20 ms later.
            if (dialog == nullptr)
                return;
            stopTimer();
            title = dialog->getName();
            for (auto* name : { "threshold", "silence", "gap" })
            {
                auto* editor = dialog->getTextEditor (name);
                if (editor == nullptr)
                    continue;
                // The old text is noted before it is replaced, and the growing list gives the
                // index of the value to type: 0 for "threshold", 1 for "silence", 2 for "gap".
                shown.add (editor->getText());
                editor->setText (values[shown.size() - 1]);
            }
            // Ends the modal loop with 1, the result for ok, so that the waiting click can store
            // the values.
            dialog->exitModalState (1);
        }

        juce::StringArray values, shown;
        juce::String title;
    };
}

TEST_F (CapturePageTest, ParametersDialogStoresWhatIsTyped)
{
    const struct
    {
        const char* threshold;
        const char* silence;
        const char* gap;
        int storedThreshold, storedSilence, storedGap;
    } cases[] = { { "-60", "20", "3", 10, 20, 3 },
                  { "abc", "7 s", "x2", 70, 7, 0 },
                  { "-200", "-5", "99999", -130, -5, 99999 } };

    juce::String expectedShown[] = { "-125", "15", "2" }; // the defaults -55, 15 and 2
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.threshold);
        ParamDialogFiller filler ({ c.threshold, c.silence, c.gap });
        click (page->getParamButton());
        EXPECT_EQ (filler.title, "Capture Parameters");
        EXPECT_EQ (filler.shown, juce::StringArray (expectedShown, 3));
        EXPECT_EQ (model->getThreshold(), c.storedThreshold);
        EXPECT_EQ (model->getSilenceLength(), c.storedSilence);
        EXPECT_EQ (model->getMinSilence(), c.storedGap);

        expectedShown[0] = juce::String (c.storedThreshold - 70);
        expectedShown[1] = juce::String (c.storedSilence);
        expectedShown[2] = juce::String (c.storedGap);
    }
}

//==============================================================================
TEST (CapturePageMeters, LevelsMapOntoTheScaleAndLightTheClipAboveFullScale)
{
    EXPECT_EQ (CaptureMeterTimer::shownValue (20.0f, true), 20.0f);
    EXPECT_EQ (CaptureMeterTimer::shownValue (20.0f, false), 28.0f);
    EXPECT_EQ (CaptureMeterTimer::shownValue (40.0f, false), 56.0f);
    EXPECT_EQ (CaptureMeterTimer::shownValue (70.0f, false), 70.0f);

    const struct
    {
        bool preamp;
        float left, right; // RMS levels from the device callback
        float leftMeter, rightMeter; // 0..1
        bool clip;
    } cases[] = { { true, 0.25f, 0.125f, 0.5f, 0.25f, false },
                  { true, 0.5f, 0.0f, 1.0f, 0.0f, false }, // 40 is full but not over
                  { true, 0.51f, 0.0f, 1.0f, 0.0f, true },
                  { true, 0.0f, 0.6f, 0.0f, 1.0f, true },
                  { false, 0.25f, 0.0f, 0.7f, 0.0f, false },
                  { false, 0.357f, 0.0f, 0.9996f, 0.0f, false }, // 28.56 shows as 39.98
                  { false, 0.358f, 0.0f, 1.0f, 0.0f, true }, // 28.64 shows as 40.1
                  { false, 0.0f, 0.875f, 0.0f, 1.0f, true } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.preamp ? "preamp " : "no preamp ") + juce::String (c.left) + " "
                      + juce::String (c.right));
        AppModel model;
        model.setPreamp (c.preamp);
        LevelMeter left, right;
        ClipLight clip;
        WaveformView waveform;
        CaptureMeterTimer timer (&model, &left, &right, &waveform, &clip);

        model.setLevels (c.left, c.right);
        timer.timerCallback();
        EXPECT_NEAR (left.getLevel(), c.leftMeter, 1e-4);
        EXPECT_NEAR (right.getLevel(), c.rightMeter, 1e-4);
        EXPECT_EQ (clip.isOn(), c.clip);
    }
}

TEST (CapturePageMeters, TheClipLightComesOnForATickWhenTheCallbackNotedClipping)
{
    AppModel model;
    LevelMeter left, right;
    ClipLight clip;
    WaveformView waveform;
    CaptureMeterTimer timer (&model, &left, &right, &waveform, &clip);

    model.setLevels (0.1f, 0.1f); // far below full scale
    model.noteClipping();
    timer.timerCallback();
    EXPECT_TRUE (clip.isOn());
    timer.timerCallback();
    EXPECT_FALSE (clip.isOn()) << "the note is taken once";
}

TEST (CapturePageMeters, TheTimerMovesThePreviewSamplesIntoTheWaveform)
{
    AppModel model;
    LevelMeter left, right;
    ClipLight clip;
    WaveformView waveform;
    CaptureMeterTimer timer (&model, &left, &right, &waveform, &clip);

    std::vector<float> samples (300, -0.25f);
    model.addPreviewSamples (samples.data(), (int) samples.size());
    timer.timerCallback();
    EXPECT_EQ (waveform.getNumEntriesWritten(), 2);
    EXPECT_EQ (waveform.getEntry (0), 0.25f);
    EXPECT_TRUE (model.takePreviewSamples().isEmpty()) << "taken, not copied";
}
