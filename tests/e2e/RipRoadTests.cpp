// End to end: the "Rip Vinyls" road of the real program, from the first page to two recorded tracks, on a JACK
// server with the dummy backend whose feeder client plays into the program's inputs.
#include "ProgramDriver.h"
#include "capture/JackClients.h"

#include <cmath>

using namespace program_driver;
using namespace testing_support;

namespace
{
    constexpr int block = 512;
    constexpr float noiseFloor = 0.01f;

    juce::String jackScript()
    {
        return SULCORA_JACK_SERVER_SCRIPT;
    }

    /** The 16-bit value the recording writer stores for a float. */
    int stored (float x)
    {
        return (int) std::lround (juce::jlimit (-32767.0f, 32767.0f, x * 32767.0f));
    }

    //==============================================================================
    // Where the capture page's parts are, in window coordinates (the page fills the window's top).
    const juce::Rectangle<int> leftMeter { 20, 80, 15, 195 }, statusLine { 115, 225, 120, 35 };
    const juce::Point<int> testButton { 46, 322 }, calibrateButton { 46, 292 }, captureButton { 180, 205 },
        rumbleToggle { 262, 242 };

    /** True when the meter's bar reaches at least the given share of its height. */
    bool meterShows (const juce::Image& image, float share)
    {
        const int y = leftMeter.getBottom() - 3 - (int) (share * (float) (leftMeter.getHeight() - 6));
        return image.isValid() && image.getPixelAt (leftMeter.getCentreX(), y) != juce::Colours::lightgrey;
    }

    /** True when the area holds text (dark pixels). */
    bool showsText (const juce::Image& image, juce::Rectangle<int> area)
    {
        if (! image.isValid())
            return false;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.3f)
                    return true;
        return false;
    }

    void shoot (const juce::String& name)
    {
        EXPECT_TRUE (screenshot (screenshotFile ("rip-road-" + name))) << name;
    }

    /** The frame of the file where the programme's frames [from, from + length) begin, sample for sample on both
        channels; -1 when they are not all there. */
    juce::int64 findProgramme (const juce::File& file, const std::vector<jack_test::Segment>& programme,
                               juce::int64 from, juce::int64 length)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr || reader->numChannels != 2 || reader->lengthInSamples < length)
            return -1;

        const auto frames = (int) reader->lengthInSamples;
        std::vector<int> l ((size_t) frames), r ((size_t) frames);
        int* channels[] = { l.data(), r.data(), nullptr };
        reader->read (channels, 2, 0, frames, false);

        std::vector<int> expected ((size_t) length);
        for (juce::int64 i = 0; i < length; ++i)
            expected[(size_t) i] = stored (jack_test::programmeSample (programme, from + i, 44100.0));

        for (int start = 0; start + length <= frames; ++start)
        {
            juce::int64 i = 0;
            while (i < length && (l[(size_t) (start + i)] >> 16) == expected[(size_t) i]
                   && (r[(size_t) (start + i)] >> 16) == expected[(size_t) i])
                ++i;
            if (i == length)
                return start;
        }
        return -1;
    }
}

/** A JACK server with the dummy backend for the test, and the feeder client on it. */
struct RipRoad : public ProgramRun
{
    juce::String serverName, serverPid;
    std::unique_ptr<jack_test::JackFeeder> feeder;

    void SetUp() override
    {
        ProgramRun::SetUp();
        // A JACK registry holds eight servers, and a server killed with its test keeps its entry until a server of
        // the same name starts: one name per display, which one test at a time uses, reclaims it at the next run.
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", ":0");
        serverName = "sulcora-e2e-"
                     + display.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (".", false, false);
        juce::String out;
        ASSERT_EQ (runCommand (jackScript().quoted() + " start " + serverName + " 2>&1", &out), 0) << out;
        serverPid = out.trim();
        feeder = std::make_unique<jack_test::JackFeeder> (serverName.toStdString());
        ASSERT_TRUE (feeder->isOpen());
        feeder->start();
    }

    void TearDown() override
    {
        feeder = nullptr;
        if (serverPid.isNotEmpty())
            runCommand (jackScript().quoted() + " stop " + serverPid);
    }

    juce::StringPairArray jackEnvironment() const
    {
        juce::StringPairArray env;
        env.set ("JACK_DEFAULT_SERVER", serverName);
        env.set ("JACK_NO_START_SERVER", "1");
        env.set ("JACK_NO_AUDIO_RESERVATION", "1");
        return env;
    }
};

TEST_F (RipRoad, FromTheFirstPageToTwoRecordedTracksAndTheTrackPage)
{
    // The program's device: the feeder as input, JACK's own playback ports as output. One second of silence
    // between tracks, three to end the recording.
    juce::XmlElement device ("DEVICESETUP");
    device.setAttribute ("deviceType", "JACK");
    device.setAttribute ("audioInputDeviceName", "feeder");
    device.setAttribute ("audioOutputDeviceName", "system");
    device.setAttribute ("audioDeviceRate", 44100);
    device.setAttribute ("audioDeviceBufferSize", block);
    juce::StringPairArray settings;
    settings.set ("devicesettings", device.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    settings.set ("threshold", "30");
    settings.set ("minsilence", "1");
    settings.set ("silencelength", "3");
    writeSettings (settings);

    Program program (jackEnvironment());
    const auto window = startAndFindWindow (program);
    ASSERT_TRUE (window.isNotEmpty());

    // Page 1: "Rip Vinyls".
    clickAt (window, 195, 182);
    shoot ("1-project-type");
    ASSERT_TRUE (clickForTitle (window, FrameButton::next, pageTitle (2)));

    // Page 2: a phono preamplifier is used, so nothing equalises the input.
    clickAt (window, 190, 281);
    ASSERT_TRUE (pollUntil ([] { return readSettings()["preamp"] == "1"; })) << "preamp stored";
    shoot ("2-capture-setup");
    ASSERT_TRUE (clickForTitle (window, FrameButton::next, pageTitle (3)));

    // Page 3: album "Live" by "Band"; the album folder does not exist yet, "yes" creates it.
    typeInto (window, 250, 176, "Live");
    typeInto (window, 250, 206, "Band");
    shoot ("3-album");
    const auto albumFolder =
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Band - Live");
    ASSERT_FALSE (albumFolder.exists());
    ASSERT_TRUE (clickForAlert (window, FrameButton::next, "Album directory"));
    shoot ("3-album-directory");
    ASSERT_TRUE (answerAlert ("Album directory", "Return"));
    ASSERT_TRUE (waitForName (window, pageTitle (4)));
    EXPECT_TRUE (albumFolder.isDirectory());

    // Page 4, the capture page. The rumble filter off: what is recorded is what came in.
    clickAt (window, rumbleToggle.x, rumbleToggle.y);
    shoot ("4-capture");

    // Test on a tone: the meters move, and fall back to nothing when the test ends.
    feeder->play ({ { 44100 * 120, 0.25f, 441.0 } });
    clickAt (window, testButton.x, testButton.y);
    ASSERT_TRUE (pollUntil ([&] { return meterShows (windowImage (window), 0.3f); })) << "the meter rises";
    shoot ("4-capture-test");
    clickAt (window, testButton.x, testButton.y);
    ASSERT_TRUE (pollUntil ([&] { return ! meterShows (windowImage (window), 0.02f); })) << "the meter falls";

    // Calibrate on the noise floor of the input: the highest block level is below 1, so the threshold is 5.
    feeder->play ({ { 44100 * 120, 0.0f, 441.0, noiseFloor } });
    ASSERT_TRUE (clickForAlert (window, calibrateButton.x, calibrateButton.y, "Silence threshold calibration"));
    ASSERT_TRUE (answerAlert ("Silence threshold calibration", "Return"));
    ASSERT_TRUE (pollUntil ([&] { return showsText (windowImage (window), statusLine); })) << "Calibrating...";
    shoot ("4-capture-calibrate");
    ASSERT_TRUE (pollUntil ([] { return readSettings()["threshold"] == "5"; }, 30000)) << readSettings()["threshold"];
    ASSERT_TRUE (pollUntil ([&] { return ! showsText (windowImage (window), statusLine); })) << "calibration ended";

    // Capture: tone over the noise floor, a gap of noise floor, another tone, then noise floor until the end.
    const juce::int64 lead = 86 * block, tone = 172 * block, gap = 172 * block;
    const std::vector<jack_test::Segment> programme { { lead, 0.0f, 441.0, noiseFloor },
                                                      { tone, 0.5f, 441.0, noiseFloor },
                                                      { gap, 0.0f, 441.0, noiseFloor },
                                                      { tone, 0.4f, 882.0, noiseFloor },
                                                      { 600 * block, 0.0f, 441.0, noiseFloor } };
    clickAt (window, captureButton.x, captureButton.y);
    ASSERT_TRUE (pollUntil ([&] { return showsText (windowImage (window), statusLine); })) << "Waiting...";
    feeder->play (programme);
    ASSERT_TRUE (pollUntil ([&] { return meterShows (windowImage (window), 0.5f); })) << "the first tone";
    shoot ("4-capture-recording");

    ASSERT_TRUE (waitForWindow ("End Capture", 60000).isNotEmpty());
    shoot ("4-capture-end");
    ASSERT_TRUE (answerAlert ("End Capture", "Return"));
    ASSERT_TRUE (pollUntil ([&] { return ! showsText (windowImage (window), statusLine); })) << "recording ended";

    // Two track files, each holding its tone whole.
    const auto track1 = albumFolder.getChildFile ("Track1.wav"), track2 = albumFolder.getChildFile ("Track2.wav");
    ASSERT_TRUE (track1.existsAsFile());
    ASSERT_TRUE (track2.existsAsFile());
    EXPECT_FALSE (albumFolder.getChildFile ("Track3.wav").exists());
    EXPECT_GE (findProgramme (track1, programme, lead, tone), 0) << "the first tone, sample for sample";
    EXPECT_GE (findProgramme (track2, programme, lead + tone + gap, tone), 0) << "the second tone";

    // Next: the track page.
    ASSERT_TRUE (clickForTitle (window, FrameButton::next, pageTitle (5)));
    shoot ("5-track-page");

    display.requestClose (window);
    EXPECT_EQ (program.exitCode(), 0);
    EXPECT_TRUE (track1.existsAsFile()) << "a close request keeps the tracks";
}
