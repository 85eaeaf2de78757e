#include "CaptureFixture.h"
#include "JackClients.h"
#include "StallingStream.h"
#include "ui/WizardFrame.h"
#include "ui/pages/CapturePage.h"

#include <cstdlib>
#include <map>

using namespace testing_support;

namespace
{
    juce::String serverName;
    juce::String serverPid;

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

/** Records through JUCE's real JACK device on a JACK server with the dummy backend: the feeder client plays into
    Sulcora's inputs, the recorder client takes its outputs. */
struct JackCapture : public CaptureFixture
{
    static void SetUpTestSuite()
    {
        serverName = "sulcora-test-" + juce::String (getpid()) + "-"
                     + juce::String (juce::Random::getSystemRandom().nextInt (100000));
        setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        // Real-time process threads: the callback timings below are the callback's, not the loaded machine's.
        setenv ("JACK_SERVER_REALTIME", "1", 1);

        juce::String out;
        const int rc = runCommand (jackScript().quoted() + " start " + serverName, &out);
        serverPid = rc == 0 ? out.trim() : juce::String();
    }

    static void TearDownTestSuite()
    {
        if (serverPid.isNotEmpty())
            runCommand (jackScript().quoted() + " stop " + serverPid);
    }

    std::unique_ptr<jack_test::JackFeeder> feeder;
    std::unique_ptr<jack_test::JackRecorder> recorder;

    void SetUp() override
    {
        ASSERT_TRUE (serverPid.isNotEmpty()) << "the JACK server did not start";
        CaptureFixture::SetUp();
        feeder = std::make_unique<jack_test::JackFeeder> (serverName.toStdString());
        recorder = std::make_unique<jack_test::JackRecorder> (serverName.toStdString(), 44100 * 60);
        ASSERT_TRUE (feeder->isOpen());
        ASSERT_TRUE (recorder->isOpen());

        openJackDevice (*model);
        makeController();
    }

    /** Opens JUCE's JACK device of the model with the feeder as its input and the recorder as its output. */
    static void openJackDevice (AppModel& m)
    {
        auto& manager = m.getDeviceManager();
        manager.setCurrentAudioDeviceType ("JACK", true);
        ASSERT_NE (manager.getCurrentDeviceTypeObject(), nullptr);
        manager.getCurrentDeviceTypeObject()->scanForDevices(); // the feeder and the recorder are new
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = "feeder";
        setup.outputDeviceName = "recorder";
        setup.sampleRate = 44100.0;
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
    }

    void TearDown() override
    {
        CaptureFixture::TearDown(); // closes Sulcora's JACK client with the model
        feeder.reset();
        recorder.reset();
    }

    /** Reads a track file's 16-bit values of both channels; false when it cannot be read. */
    static bool readTrack (const juce::File& file, std::vector<int>& left, std::vector<int>& right)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr || reader->sampleRate != 44100.0 || reader->numChannels != 2)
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
        the first sound block of each track and the block that ends the run. */
    struct Cuts
    {
        std::vector<int64_t> trackStarts; // first sound block of each track
        int64_t endBlock = -1;
    };

    static Cuts cutsOf (const std::vector<jack_test::Segment>& programme, int threshold, int minBlocks, int stopBlocks)
    {
        Cuts cuts;
        int silent = 0;
        bool inTrack = false;
        std::vector<float> samples ((size_t) block);

        for (int64_t b = 0; b * block < jack_test::programmeLength (programme); ++b)
        {
            for (int i = 0; i < block; ++i)
                samples[(size_t) i] = jack_test::programmeSample (programme, b * block + i, 44100.0);

            double sum = 0.0;
            for (auto v : samples)
                sum += (double) v * (double) v;
            const auto rms = (float) std::sqrt (sum / block);
            const float level = ((rms + rms) * 0.5f) * 80.0f;

            if ((float) threshold > level)
            {
                // A track ends when its silence passes the minimum gap; the run when it passes the stop length.
                if (++silent > minBlocks)
                    inTrack = false;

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
        the lead (44 blocks, half a second) before the first track's first sound block to the end of the run, each
        later file starting the lead before its track's first sound block. */
    void expectFilesMatch (const std::vector<jack_test::Segment>& programme, const Cuts& cuts)
    {
        expectFilesMatch (programme, cuts, *model);
    }

    void expectFilesMatch (const std::vector<jack_test::Segment>& programme, const Cuts& cuts, const AppModel& listing)
    {
        const int64_t lead = 44;
        ASSERT_EQ (cuts.trackStarts.size(), 2u);
        ASSERT_GT (cuts.endBlock, 0);
        EXPECT_EQ (listedNames (listing), juce::StringArray ({ "Track1.wav", "Track2.wav" }));

        int64_t from = (cuts.trackStarts[0] - lead) * block;
        const int64_t to = (cuts.endBlock + 1) * block;
        const int64_t fileStarts[] = { from, (cuts.trackStarts[1] - lead) * block, to };

        for (int f = 0; f < 2; ++f)
        {
            std::vector<int> l, r;
            const auto file = dest.getChildFile ("Track" + juce::String (f + 1) + ".wav");
            ASSERT_TRUE (readTrack (file, l, r)) << file.getFileName();
            ASSERT_EQ ((int64_t) l.size(), fileStarts[f + 1] - fileStarts[f]) << file.getFileName();

            for (size_t i = 0; i < l.size(); ++i)
            {
                const int expected = stored (jack_test::programmeSample (programme, from + (int64_t) i, 44100.0));
                ASSERT_EQ (l[i], expected) << file.getFileName() << " frame " << i;
                ASSERT_EQ (r[i], expected) << file.getFileName() << " frame " << i;
            }

            from += (int64_t) l.size();
        }
    }

    /** Ten whole periods per block of a quiet tone: every block has the level 80 x 0.01 / sqrt 2 = 0.57. */
    static jack_test::Segment noiseFloor (int64_t blocks) { return { blocks * block, 0.01f, 44100.0 * 10 / block }; }

    /** The noise floor, a tone with a soft attack, a gap of noise floor longer than the minimum, a second tone, and
        noise floor past the stop length. */
    static std::vector<jack_test::Segment> toneGapTone()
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

TEST_F (JackCapture, ToneGapToneIsRecordedFrameForFrameFromTheLeadToTheEndOfTheRun)
{
    // Calibration on the noise floor: its level 0.57 gives the threshold 5.
    model->setThreshold (-65);
    model->exchangeCalibrationRequest (true);
    feeder->setProgramme ({ noiseFloor (600) });
    feeder->start();
    ASSERT_TRUE (audio->startCapture (false));
    ASSERT_TRUE (waitFor ("END", 1, 60000));
    ASSERT_EQ (model->getThreshold(), 5);

    model->setMinSilence (1); // 86 blocks
    model->setSilenceLength (3); // 258 blocks
    model->setEcho (true);
    const auto programme = toneGapTone();
    const auto cuts = cutsOf (programme, 5, 86, 258);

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
    // sound block, after the tone's start, never before the end of the first track's minimum gap.
    const int64_t secondTone = (100 + 88 + 150) * block;
    EXPECT_LT ((cuts.trackStarts[1] - 44) * block, secondTone);
    EXPECT_GE ((cuts.trackStarts[1] - 44) * block, (100 + 88 + 86) * block);
    EXPECT_EQ (lastFileFramesAtNotice, (cuts.endBlock + 1 - (cuts.trackStarts[1] - 44)) * block);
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
        leadFrames.emplace (jack_test::programmeSample (programme, frame, 44100.0), frame);
    int64_t first = 0, frame = -1;
    while (frame < 0 && first + 1 < got)
    {
        const auto found = leadFrames.find (echoed[(size_t) first]);
        if (found != leadFrames.end() && echoed[(size_t) first] != 0.0f
            && echoed[(size_t) first + 1] == jack_test::programmeSample (programme, found->second + 1, 44100.0))
            frame = found->second;
        else
            ++first;
    }
    ASSERT_GE (frame, 0) << "no echo of the programme's lead";
    ASSERT_LT (first + 200 * block, got);
    for (int64_t i = 0; i < 200 * block; ++i)
        ASSERT_EQ (echoed[(size_t) (first + i)], jack_test::programmeSample (programme, frame + i, 44100.0)) << i;
    EXPECT_EQ (recorder->channel (1)[(size_t) first], echoed[(size_t) first]);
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
    const auto cuts = cutsOf (programme, 5, 86, 258);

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
    model->saveDeviceState();
    ASSERT_TRUE (model->getSettings().containsKey ("devicesettings"));
    model->setThreshold (10);
    feeder->setProgramme ({ { 44100 * 600, 0.5f, 441.0 } });
    feeder->start();

    ASSERT_TRUE (audio->startCapture (true));
    ASSERT_TRUE (waitFor ("TRACK", 1, 20000));
    ASSERT_EQ (runCommand ("jack_freewheel yes"), 0);
    const bool error = waitFor ("ERROR", 1, 20000);
    runCommand ("jack_freewheel no");
    ASSERT_TRUE (error);
    ASSERT_TRUE (waitFor ("END", 1, 20000)) << "a recording run stops itself";
    EXPECT_FALSE (model->getSettings().containsKey ("devicesettings"));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track1.wav" }));
}
