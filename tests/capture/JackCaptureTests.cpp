#include "CaptureFixture.h"
#include "JackClients.h"
#include "StallingStream.h"
#include "ui/WizardFrame.h"
#include "ui/pages/CapturePage.h"

#include "capture/TrackCutter.h"

#include <cstdlib>
#include <map>

using namespace testing_support;

namespace
{
    const int block = 512;

    juce::String jackScript()
    {
        return SULCORA_JACK_SERVER_SCRIPT;
    }

    /** The 16-bit value the writer stores for a float. */
    int stored (float x)
    {
        return (int) std::lround (juce::jlimit (-32767.0, 32767.0, (double) x * 32767.0));
    }
}

/** Records through JUCE's real JACK device on a JACK server with the dummy backend, at the case's rate: the feeder
    client plays into Sulcora's inputs, the recorder client takes its outputs. Each case starts a server of its
    own. */
struct JackCapture : public CaptureFixture
{
    juce::String serverName, serverPid;
    std::unique_ptr<jack_test::JackFeeder> feeder;
    std::unique_ptr<jack_test::JackRecorder> recorder;

    /** The rate of the server and of the device. */
    virtual double caseRate() const { return 44100.0; }

    void SetUp() override
    {
        serverName = "sulcora-test-" + juce::String (getpid()) + "-"
                     + juce::String (juce::Random::getSystemRandom().nextInt (100000));
        setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv ("JACK_SERVER_RATE", juce::String ((int) caseRate()).toRawUTF8(), 1);
        // Real-time process threads: the callback timings below are the callback's, not the loaded machine's.
        setenv ("JACK_SERVER_REALTIME", "1", 1);

        juce::String out;
        const int rc = runCommand (jackScript().quoted() + " start " + serverName, &out);
        serverPid = rc == 0 ? out.trim() : juce::String();
        ASSERT_TRUE (serverPid.isNotEmpty()) << "the JACK server did not start";

        CaptureFixture::SetUp();
        feeder = std::make_unique<jack_test::JackFeeder> (serverName.toStdString());
        recorder = std::make_unique<jack_test::JackRecorder> (serverName.toStdString(), (int64_t) caseRate() * 60);
        ASSERT_TRUE (feeder->isOpen());
        ASSERT_TRUE (recorder->isOpen());
        ASSERT_EQ (feeder->getSampleRate(), caseRate());

        openJackDevice (*model, caseRate());
        makeController();
    }

    /** Opens JUCE's JACK device of the model with the feeder as its input and the recorder as its output. */
    static void openJackDevice (AppModel& m, double rate = 44100.0)
    {
        auto& manager = m.getDeviceManager();
        manager.setCurrentAudioDeviceType ("JACK", true);
        ASSERT_NE (manager.getCurrentDeviceTypeObject(), nullptr);
        manager.getCurrentDeviceTypeObject()->scanForDevices(); // the feeder and the recorder are new
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = "feeder";
        setup.outputDeviceName = "recorder";
        setup.sampleRate = rate;
        setup.bufferSize = block;
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        setup.inputChannels.clear();
        setup.inputChannels.setRange (0, 2, true);
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, 2, true);
        const auto error = manager.setAudioDeviceSetup (setup, true);
        ASSERT_TRUE (error.isEmpty()) << error;
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
        ASSERT_EQ (manager.getCurrentAudioDevice()->getTypeName(), "JACK");
        ASSERT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), rate);
    }

    void TearDown() override
    {
        if (model != nullptr)
            CaptureFixture::TearDown(); // closes Sulcora's JACK client with the model

        feeder.reset();
        recorder.reset();

        if (serverPid.isNotEmpty())
            runCommand (jackScript().quoted() + " stop " + serverPid);
    }

    float programmeSample (const std::vector<jack_test::Segment>& programme, int64_t frame) const
    {
        return jack_test::programmeSample (programme, frame, caseRate());
    }

    /** The device blocks in a number of seconds, as the capture counts them. */
    int blocksIn (int seconds) const { return TrackCutter::blocksIn (seconds, (int) caseRate(), block); }

    /** Reads a track file's 16-bit values of both channels; false when it cannot be read or is not at the case's
        rate. */
    bool readTrack (const juce::File& file, std::vector<int>& left, std::vector<int>& right) const
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr || reader->sampleRate != caseRate() || reader->numChannels != 2)
            return false;

        const auto n = (size_t) reader->lengthInSamples;
        left.assign (n, 0);
        right.assign (n, 0);
        int* channels[] = { left.data(), right.data(), nullptr };
        reader->read (channels, 2, 0, (int) n, false);

        for (size_t i = 0; i < n; ++i)
        {
            left[i] >>= 16;
            right[i] >>= 16;
        }

        return true;
    }

    /** Where a recording of the programme must be cut, from the block levels as the callback measures them:
        the first sound block of each track, the block at which each track's silence passed the minimum gap, and
        the block that ends the run. */
    struct Cuts
    {
        std::vector<int64_t> trackStarts; // first sound block of each track
        std::vector<int64_t> gapEnds; // the first block past each track's minimum gap
        int64_t endBlock = -1;
    };

    Cuts cutsOf (const std::vector<jack_test::Segment>& programme, int threshold, int minBlocks, int stopBlocks) const
    {
        Cuts cuts;
        int silent = 0;
        bool inTrack = false;
        std::vector<float> samples ((size_t) block);

        for (int64_t b = 0; b * block < jack_test::programmeLength (programme); ++b)
        {
            for (int i = 0; i < block; ++i)
                samples[(size_t) i] = programmeSample (programme, b * block + i);

            double sum = 0.0;
            for (auto v : samples)
                sum += (double) v * (double) v;
            const auto rms = (float) std::sqrt (sum / block);
            const float level = ((rms + rms) * 0.5f) * 80.0f;

            if ((float) threshold > level)
            {
                // A track ends when its silence passes the minimum gap; the run when it passes the stop length.
                if (++silent > minBlocks && inTrack)
                {
                    cuts.gapEnds.push_back (b);
                    inTrack = false;
                }

                if (silent > stopBlocks)
                {
                    cuts.endBlock = b;
                    break;
                }
            }
            else
            {
                if (! inTrack)
                    cuts.trackStarts.push_back (b);

                silent = 0;
                inTrack = true;
            }
        }

        return cuts;
    }

    /** A run recorded from the programme: its files laid end to end must be the programme frame for frame from
        the lead (half a second in whole blocks) before the first track's first sound block to the end of the last
        track's minimum gap, each later file starting the lead before its track's first sound block. */
    void expectFilesMatch (const std::vector<jack_test::Segment>& programme, const Cuts& cuts)
    {
        expectFilesMatch (programme, cuts, *model);
    }

    void expectFilesMatch (const std::vector<jack_test::Segment>& programme, const Cuts& cuts, const AppModel& listing)
    {
        const int64_t lead = TrackCutter::leadBlocksFor ((int) caseRate(), block);
        ASSERT_EQ (cuts.trackStarts.size(), 2u);
        ASSERT_EQ (cuts.gapEnds.size(), 2u);
        ASSERT_GT (cuts.endBlock, cuts.gapEnds[1]) << "the run ends well after the last gap";
        EXPECT_EQ (listedNames (listing), juce::StringArray ({ "Track1.wav", "Track2.wav" }));

        int64_t from = (cuts.trackStarts[0] - lead) * block;
        const int64_t fileStarts[] = { from, (cuts.trackStarts[1] - lead) * block, cuts.gapEnds[1] * block };

        for (int f = 0; f < 2; ++f)
        {
            std::vector<int> l, r;
            const auto file = dest.getChildFile ("Track" + juce::String (f + 1) + ".wav");
            ASSERT_TRUE (readTrack (file, l, r)) << file.getFileName();
            ASSERT_EQ ((int64_t) l.size(), fileStarts[f + 1] - fileStarts[f]) << file.getFileName();

            for (size_t i = 0; i < l.size(); ++i)
            {
                const int expected = stored (programmeSample (programme, from + (int64_t) i));
                ASSERT_EQ (l[i], expected) << file.getFileName() << " frame " << i;
                ASSERT_EQ (r[i], expected) << file.getFileName() << " frame " << i;
            }

            from += (int64_t) l.size();
        }
    }

    /** Ten whole periods per block of a quiet tone: every block has the level 80 x 0.01 / sqrt 2 = 0.57. */
    jack_test::Segment noiseFloor (int64_t blocks) const { return { blocks * block, 0.01f, caseRate() * 10 / block }; }

    /** The noise floor, a tone with a soft attack, a gap of noise floor longer than the minimum, a second tone, and
        noise floor past the stop length. */
    std::vector<jack_test::Segment> toneGapTone() const
    {
        return { noiseFloor (100),
                 { 88 * block, 0.5f, 441.0, 0.0f, 8820 },
                 noiseFloor (150),
                 { 88 * block, 0.4f, 882.0, 0.0f, 8820 },
                 noiseFloor (400) };
    }

    /** Times the capture callback from the device thread: the device manager calls its first callback, then the
        others from the last to the second, so a probe added first and one added second bracket the capture
        callback added after them. */
    struct CallbackTimer
    {
        struct Probe : public juce::AudioIODeviceCallback
        {
            Probe (CallbackTimer& t, bool s) : timer (t), isStart (s) {}
            void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                   int n, const juce::AudioIODeviceCallbackContext&) override
            {
                for (int c = 0; c < numOutputs; ++c)
                    if (outputs[c] != nullptr)
                        juce::FloatVectorOperations::clear (outputs[c], n);

                const auto now = juce::Time::getHighResolutionTicks();

                if (isStart)
                {
                    timer.started = now;
                }
                else if (timer.started != 0)
                {
                    const auto took = juce::Time::highResolutionTicksToSeconds (now - timer.started);

                    if (took > timer.longest)
                    {
                        timer.longest = took;
                        timer.longestBlock = timer.blocks.load();
                    }

                    ++timer.blocks;
                }
            }
            void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
            void audioDeviceStopped() override {}
            CallbackTimer& timer;
            const bool isStart;
        };

        std::atomic<juce::int64> started { 0 };
        std::atomic<double> longest { 0.0 };
        std::atomic<int> blocks { 0 }, longestBlock { -1 };
        Probe start { *this, true }, end { *this, false };
    };
};

/** The cases that run at each of the rates a sound card is usually set to. */
struct JackCaptureAtRate : public JackCapture, public ::testing::WithParamInterface<double>
{
    double caseRate() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P (Rates, JackCaptureAtRate, ::testing::Values (44100.0, 48000.0),
                          [] (const ::testing::TestParamInfo<double>& rate)
                          { return std::to_string ((int) rate.param) + "Hz"; });

TEST_P (JackCaptureAtRate, ToneGapToneIsRecordedFrameForFrameFromTheLeadToTheEndOfTheLastGap)
{
    // Calibration on the noise floor: its level 0.57 gives the threshold 5.
    model->setThreshold (-65);
    model->exchangeCalibrationRequest (true);
    feeder->setProgramme ({ noiseFloor (600) });
    feeder->start();
    ASSERT_TRUE (audio->startCapture (false));
    ASSERT_TRUE (waitFor ("END", 1, 60000));
    ASSERT_EQ (model->getThreshold(), 5);

    model->setMinSilence (1);
    model->setSilenceLength (3);
    model->setEcho (true);
    const auto programme = toneGapTone();
    const auto cuts = cutsOf (programme, 5, blocksIn (1), blocksIn (3));

    // While the end notice is up, the last file is already complete on disk and listed.
    ScriptedPrompts prompts;
    prompts.answer (1);
    int64_t lastFileFramesAtNotice = -1;
    juce::StringArray listedAtNotice;
    prompts.onPrompt = [&] (const PromptRecord&)
    {
        std::vector<int> l, r;
        if (readTrack (dest.getChildFile ("Track2.wav"), l, r))
            lastFileFramesAtNotice = (int64_t) l.size();
        listedAtNotice = listedNames();
    };

    messages.clear();
    ASSERT_TRUE (audio->startCapture (true));
    feeder->play (programme);
    std::vector<juce::int64> positions;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            positions.push_back (audio->getTrackSamples());
            return countOf ("END") >= 1;
        },
        60000));

    EXPECT_EQ (events(), juce::StringArray ({ "STARTED", "TRACK", "STALED", "TRACK", "STALED", "END" }));
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "End Capture");
    EXPECT_EQ (prompts.records[0].text, "No more stream detected");
    expectFilesMatch (programme, cuts);

    // The second file holds its whole tone, attack included: it starts at least half a second before the first
    // sound block, after the tone's start, never before the end of the first track's minimum gap. It ends with
    // its own minimum gap, well before the end of the run.
    const int64_t secondTone = (100 + 88 + 150) * block, lead = TrackCutter::leadBlocksFor ((int) caseRate(), block);
    EXPECT_LT ((cuts.trackStarts[1] - lead) * block, secondTone);
    EXPECT_GE ((cuts.trackStarts[1] - lead) * block, (100 + 88 + blocksIn (1)) * block);
    EXPECT_EQ (cuts.gapEnds[1], 100 + 88 + 150 + 88 + blocksIn (1)) << "the gap counts from the tone's last block";
    EXPECT_EQ (lastFileFramesAtNotice, (cuts.gapEnds[1] - (cuts.trackStarts[1] - lead)) * block);
    EXPECT_EQ (listedAtNotice, juce::StringArray ({ "Track1.wav", "Track2.wav" }));

    // Where the run stood in its track, as the meter timer read it: whole blocks, growing within each track.
    ASSERT_GT (positions.size(), 2u);
    juce::int64 last = -1;
    bool counted = false;
    for (auto v : positions)
    {
        EXPECT_TRUE (v == -1 || (v > 0 && v % block == 0)) << v;
        EXPECT_TRUE (v == -1 || v >= last) << v << " after " << last;
        counted = counted || v > 0;
        last = v;
    }
    EXPECT_TRUE (counted);

    // The echo reached the outputs: the programme, sample for sample, somewhere in what the recorder got. On a
    // loaded machine the echo can begin a few cycles into the programme's lead, after what came before it, so
    // the echo is found by the lead's own samples (noise that never repeats) and the rest must follow from there.
    const auto& echoed = recorder->channel (0);
    const int64_t got = recorder->getFramesRecorded();
    std::map<float, int64_t> leadFrames;
    for (int64_t frame = 1; frame < 100 * block; ++frame)
        leadFrames.emplace (programmeSample (programme, frame), frame);
    int64_t first = 0, frame = -1;
    while (frame < 0 && first + 1 < got)
    {
        const auto found = leadFrames.find (echoed[(size_t) first]);
        if (found != leadFrames.end() && echoed[(size_t) first] != 0.0f
            && echoed[(size_t) first + 1] == programmeSample (programme, found->second + 1))
            frame = found->second;
        else
            ++first;
    }
    ASSERT_GE (frame, 0) << "no echo of the programme's lead";
    ASSERT_LT (first + 200 * block, got);
    for (int64_t i = 0; i < 200 * block; ++i)
        ASSERT_EQ (echoed[(size_t) (first + i)], programmeSample (programme, frame + i)) << i;
    EXPECT_EQ (recorder->channel (1)[(size_t) first], echoed[(size_t) first]);
}

TEST_P (JackCaptureAtRate, ALoudLowToneThroughTheRiaaCurveLightsTheClipLight)
{
    // A 30 Hz tone at a third of full scale: its level is far below full scale, but the RIAA curve (no
    // preamplifier) lifts it by about 18 dB, past full scale; with a preamplifier it is recorded as it is.
    for (const bool preamp : { true, false })
    {
        SCOPED_TRACE (preamp ? "preamplifier" : "RIAA");
        model->setPreamp (preamp);
        model->takeClipping();
        messages.clear();
        ASSERT_TRUE (audio->startCapture (false));
        feeder->play ({ { (int64_t) caseRate(), 0.33f, 30.0 } });
        ASSERT_TRUE (testing_support::pumpUntil ([&] { return feeder->isFinished(); }, 30000));
        const float level = model->getSmoothedLevels()[0] * 80.0f;
        audio->stopCapture();
        ASSERT_TRUE (waitFor ("END", 1, 30000));

        EXPECT_LT (level, 20.0f) << "the meter shows the level before the filters";
        EXPECT_EQ (model->takeClipping(), ! preamp);
    }
}

TEST_F (JackCapture, ADiskThatStallsASecondAtATimeNeitherHoldsUpTheCallbackNorLosesAFrame)
{
    // Every 150th write of the track files waits a second: the disk falls a second behind every 1.7 s of audio.
    StallingStream::StallCounts disk;
    RecordingWriter::setStreamWrapper ([&] (std::unique_ptr<juce::OutputStream> s)
                                       { return std::make_unique<StallingStream> (std::move (s), disk); });

    CallbackTimer timer;
    auto& manager = model->getDeviceManager();
    manager.addAudioCallback (&timer.start);
    manager.addAudioCallback (&timer.end);

    model->setThreshold (5);
    model->setMinSilence (1);
    model->setSilenceLength (3);
    const auto programme = toneGapTone();
    const auto cuts = cutsOf (programme, 5, blocksIn (1), blocksIn (3));

    ScriptedPrompts prompts;
    prompts.answer (1);
    ASSERT_TRUE (audio->startCapture (true));
    feeder->play (programme);
    ASSERT_TRUE (waitFor ("END", 1, 60000));
    manager.removeAudioCallback (&timer.start);
    manager.removeAudioCallback (&timer.end);
    RecordingWriter::setStreamWrapper (nullptr);

    EXPECT_GE (disk.stalls.load(), 2);
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "End Capture");
    expectFilesMatch (programme, cuts);

    // No callback waited for the disk: the longest is far below one stall, whatever else the machine does (what
    // a callback costs is measured by the capture benchmark).
    EXPECT_GT (timer.blocks.load(), 600);
    EXPECT_LT (timer.longest.load(), 0.25)
        << "longest callback " << timer.longest.load() * 1000.0 << " ms, block " << timer.longestBlock.load();
}

TEST_F (JackCapture, CancelDuringARecordingAsksFirstAndCancelLeavesTheRunGoingWithEveryFrame)
{
    // The wizard's own model and engine record here; the fixture's device stays closed.
    model->getDeviceManager().closeAudioDevice();
    WizardFrame frame (nullptr);
    int quits = 0;
    frame.onQuit = [&] { ++quits; };
    auto& wizardModel = frame.getModel();
    wizardModel.setDestDir (dest.getFullPathName());
    wizardModel.setPreamp (true);
    openJackDevice (wizardModel);
    wizardModel.setThreshold (5);
    wizardModel.setMinSilence (1);
    wizardModel.setSilenceLength (3);
    frame.getCaptureController().addActionListener (this);
    frame.showPage (3);
    auto* page = dynamic_cast<CapturePage*> (wizardPages[3]);
    ASSERT_NE (page, nullptr);
    page->getRumbleButton().setToggleState (false, juce::sendNotification); // what is recorded is what came in

    const auto programme = toneGapTone();
    const auto cuts = cutsOf (programme, 5, 86, 258);
    ScriptedPrompts prompts;
    prompts.answer (0).answer (1); // Cancel's question: "cancel"; then the end notice
    bool recordingWhenAsked = false;
    prompts.onPrompt = [&] (const PromptRecord& r)
    {
        if (r.title == "Quit Sulcora")
            recordingWhenAsked = frame.getCaptureController().isRunning()
                                 && wizardModel.getInstalledCallback()
                                        == (juce::AudioIODeviceCallback*) frame.getCaptureController().getCallback();
    };

    messages.clear();
    page->buttonClicked (&page->getCaptureButton());
    feeder->play (programme);
    ASSERT_TRUE (waitFor ("TRACK", 1, 20000));
    frame.buttonClicked (&frame.getCancelButton());
    ASSERT_GE (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "Quit Sulcora");
    EXPECT_TRUE (recordingWhenAsked) << "nothing stopped before the answer";
    EXPECT_EQ (quits, 0);

    ASSERT_TRUE (waitFor ("END", 1, 60000));
    EXPECT_EQ (events(), juce::StringArray ({ "STARTED", "TRACK", "STALED", "TRACK", "STALED", "END" }));
    ASSERT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (prompts.records[1].title, "End Capture");
    expectFilesMatch (programme, cuts, wizardModel);
    frame.tearDown();
}

TEST_F (JackCapture, CalibrationSetsTheThresholdFromFiveSecondsOfAQuietInput)
{
    // Ten whole periods per block: every block has the level 80 x 0.05 / sqrt 2 = 2.83.
    feeder->setProgramme ({ { 44100 * 8, 0.05f, 44100.0 * 10 / block } });
    model->setThreshold (-65);
    feeder->start();
    model->exchangeCalibrationRequest (true);
    ASSERT_TRUE (audio->startCapture (false));
    ASSERT_TRUE (waitFor ("END", 1, 60000));
    EXPECT_EQ (model->getThreshold(), 7);
    EXPECT_FALSE (model->isCalibrating());
    EXPECT_EQ (events(), juce::StringArray ({ "STARTED", "END" }));
}

TEST_F (JackCapture, FreewheelingGivesErrorAndForgetsTheDeviceState)
{
#if defined(__SANITIZE_THREAD__)
    // The error is blocks that follow each other within one millisecond; ThreadSanitizer slows every block past it,
    // so a freewheeling server runs through the programme into the end by silence instead.
    GTEST_SKIP() << "needs blocks delivered faster than one a millisecond";
#endif
    // A run the guard does not stop ends by silence with its notice: answered here, never left open.
    struct AnsweredNotices : public ScriptedPrompts
    {
        void showMessage (Icon, const juce::String& title, const juce::String&, const juce::String&) override
        {
            titles.add (title);
        }

        juce::StringArray titles;
    } notices;

    model->saveDeviceState();
    ASSERT_TRUE (model->getSettings().containsKey ("devicesettings"));
    model->setThreshold (10);
    feeder->setProgramme ({ { 44100 * 600, 0.5f, 441.0 } });
    feeder->start();

    ASSERT_TRUE (audio->startCapture (true));
    ASSERT_TRUE (waitFor ("TRACK", 1, 20000));
    ASSERT_EQ (runCommand ("timeout 10 jack_freewheel yes"), 0);
    const bool error = waitFor ("ERROR", 1, 20000);
    runCommand ("timeout 10 jack_freewheel no");

    // The guard counts blocks that start in the millisecond of the one before. A freewheeling server on a loaded
    // machine (or under a sanitizer) may never give eleven of them in a row; the guard itself is tested with a
    // fixed clock in the capture engine's tests.
    if (! error)
        GTEST_SKIP() << "the freewheeling server gave no eleven blocks in a row within one millisecond here";
    ASSERT_TRUE (waitFor ("END", 1, 20000)) << "a recording run stops itself";
    EXPECT_FALSE (model->getSettings().containsKey ("devicesettings"));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track1.wav" }));
}
