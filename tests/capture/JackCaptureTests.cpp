#include "CaptureFixture.h"
#include "JackClients.h"

#include <cstdlib>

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
        return (int) std::lround (juce::jlimit (-32767.0f, 32767.0f, x * 32767.0f));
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

        auto& manager = model->getDeviceManager();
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
        audio = Audio::getInstance (model.get(), this);
    }

    void TearDown() override
    {
        CaptureFixture::TearDown(); // closes Sulcora's JACK client with the model
        feeder.reset();
        recorder.reset();
    }

    /** Checks a track file frame for frame: the programme from a frame on, then silence to the file's end. */
    void expectTrack (const juce::File& file, const std::vector<jack_test::Segment>& programme, int64_t from,
                      int64_t toneFrames, int64_t totalFrames)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << file.getFileName();
        ASSERT_EQ ((int64_t) reader->lengthInSamples, totalFrames) << file.getFileName();
        EXPECT_EQ (reader->sampleRate, 44100.0);
        std::vector<int> l ((size_t) totalFrames), r ((size_t) totalFrames);
        int* channels[] = { l.data(), r.data(), nullptr };
        reader->read (channels, 2, 0, (int) totalFrames, false);

        for (int64_t i = 0; i < totalFrames; ++i)
        {
            const int expected =
                i < toneFrames ? stored (jack_test::programmeSample (programme, from + i, 44100.0)) : 0;
            ASSERT_EQ (l[(size_t) i] >> 16, expected) << file.getFileName() << " frame " << i;
            ASSERT_EQ (r[(size_t) i] >> 16, expected) << file.getFileName() << " frame " << i;
        }
    }
};

TEST_F (JackCapture, RecordsTwoTracksFrameForFrameWithTheMessagesNoticeAndEcho)
{
    model->setThreshold (10);
    model->setMinSilence (1); // 86 blocks
    model->setSilenceLength (3); // 258 blocks
    model->setEcho (true);

    const int64_t tone = 88 * block, gap = 150 * block;
    const std::vector<jack_test::Segment> programme {
        { tone, 0.5f, 441.0 }, { gap, 0.0f }, { tone, 0.4f, 882.0 }, { 300 * block, 0.0f }
    };
    feeder->setProgramme (programme);

    ScriptedPrompts prompts;
    prompts.answer (1);
    ASSERT_TRUE (audio->startCapture (true));
    feeder->start();
    ASSERT_TRUE (waitFor ("END", 1, 60000));

    EXPECT_EQ (events(), juce::StringArray ({ "STARTED", "TRACK", "STALED", "TRACK", "STALED", "END" }));
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "End Capture");
    EXPECT_EQ (prompts.records[0].text, "No more stream detected");

    // Each file: its tone, then the minimum gap of 86 silent blocks.
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track1.wav", "Track2.wav" }));
    expectTrack (dest.getChildFile ("Track1.wav"), programme, 0, tone, tone + 86 * block);
    expectTrack (dest.getChildFile ("Track2.wav"), programme, tone + gap, tone, tone + 86 * block);

    // Position reports: whole blocks counted from 0 in each file.
    juce::Array<int> counts;
    for (auto& m : messages)
        if (m.startsWith ("TRACK TIME "))
            counts.add (m.fromLastOccurrenceOf (" ", false, false).getIntValue());
    ASSERT_EQ (counts.size(), 2 * (88 + 86));
    for (int i = 0; i < counts.size(); ++i)
        EXPECT_EQ (counts[i], (i % (88 + 86)) * block);

    // The echo reached the outputs: the first tone, sample for sample, somewhere in what the recorder got.
    const auto& echoed = recorder->channel (0);
    const int64_t got = recorder->getFramesRecorded();
    int64_t first = 0;
    while (first < got && echoed[(size_t) first] == 0.0f)
        ++first;
    ASSERT_LT (first + tone, got);
    // The tone starts with sin (0) = 0: the first non-zero output is its frame 1.
    for (int64_t i = 0; i < tone - 1; ++i)
        ASSERT_EQ (echoed[(size_t) (first + i)], jack_test::programmeSample (programme, i + 1, 44100.0)) << i;
    EXPECT_EQ (recorder->channel (1)[(size_t) first], echoed[(size_t) first]);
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
