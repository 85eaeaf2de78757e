// End to end: the "Rip Vinyls" road of the real program, from the first page to two recorded tracks and on to
// their encoded files beside the covers, on a JACK server with the dummy backend whose feeder client plays into the
// program's inputs.
#include "WizardSteps.h"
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
        return (int) std::lround (juce::jlimit (-32767.0, 32767.0, (double) x * 32767.0));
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
        const auto displayName = juce::SystemStats::getEnvironmentVariable ("DISPLAY", ":0");
        serverName = "sulcora-e2e-"
                     + displayName.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (".", false, false);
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

    /** The settings the program starts with: the feeder as input, JACK's own playback ports as output, one
        second of silence between tracks, three to end the recording, and the silence threshold given. */
    static void writeCaptureSettings (int threshold)
    {
        juce::XmlElement device ("DEVICESETUP");
        device.setAttribute ("deviceType", "JACK");
        device.setAttribute ("audioInputDeviceName", "feeder");
        device.setAttribute ("audioOutputDeviceName", "system");
        device.setAttribute ("audioDeviceRate", 44100);
        device.setAttribute ("audioDeviceBufferSize", block);
        juce::StringPairArray settings;
        settings.set ("devicesettings", device.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        settings.set ("threshold", juce::String (threshold));
        settings.set ("minsilence", "1");
        settings.set ("silencelength", "3");
        writeSettings (settings);
    }

    /** Pages 1 to 3: "Rip Vinyls", a phono preamplifier (nothing equalises the input), album "Live" by "Band" with
        the covers given dropped on their thumbnails (front, back), and "yes" to the album folder question. True
        on the capture page with "Band - Live" made. */
    bool toTheCapturePage (const juce::String& window, const juce::Array<juce::File>& covers, const juce::String& shots)
    {
        clickAt (window, 195, 182);
        shoot (shots + "1-project-type");
        if (! clickForTitle (window, FrameButton::next, pageTitle (2)))
            return false;

        clickAt (window, 190, 281);
        EXPECT_TRUE (pollUntil ([] { return readSettings()["preamp"] == "1"; })) << "preamp stored";
        shoot (shots + "2-capture-setup");
        if (! clickForTitle (window, FrameButton::next, pageTitle (3)))
            return false;

        typeInto (window, 250, 176, "Live");
        typeInto (window, 250, 206, "Band");
        const int coverX[] = { 140, 260 };
        for (int i = 0; i < covers.size(); ++i)
            EXPECT_TRUE (dropFiles (window, coverX[i], 115, { covers[i].getFullPathName() }));
        shoot (shots + "3-album");
        EXPECT_FALSE (albumFolder.exists());
        if (! clickForAlert (window, FrameButton::next, "Album directory"))
            return false;
        shoot (shots + "3-album-directory");
        if (! answerAlert ("Album directory", "Return") || ! waitForName (window, pageTitle (4)))
            return false;
        return albumFolder.isDirectory();
    }

    /** Capture on the capture page: the feeder plays the programme once the recording runs; true once the "End
        Capture" notice has been answered and the recording has ended. */
    bool capture (const juce::String& window, const std::vector<jack_test::Segment>& programme,
                  const juce::String& shots)
    {
        clickAt (window, captureButton.x, captureButton.y);
        if (! pollUntil ([&] { return showsText (windowImage (window), statusLine); })) // "Waiting..."
            return false;
        feeder->play (programme);
        EXPECT_TRUE (pollUntil ([&] { return meterShows (windowImage (window), 0.5f); })) << "the first tone";
        shoot (shots + "4-capture-recording");

        if (waitForWindow ("End Capture", 60000).isEmpty())
            return false;
        shoot (shots + "4-capture-end");
        return answerAlert ("End Capture", "Return")
               && pollUntil ([&] { return ! showsText (windowImage (window), statusLine); }); // recording ended
    }

    const juce::File albumFolder =
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Band - Live");
};

TEST_F (RipRoad, FromTheFirstPageToTwoRecordedTracksAndTheTrackPage)
{
    writeCaptureSettings (30);

    Program program (jackEnvironment());
    const auto window = startAndFindWindow (program);
    ASSERT_TRUE (window.isNotEmpty());
    ASSERT_TRUE (toTheCapturePage (window, {}, ""));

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
    ASSERT_TRUE (capture (window, programme, ""));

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

//==============================================================================
/** A recording of two tones into "Band - Live" with both covers dropped on the album page, on to the format page
    with an output chosen; then the encode step's results in the album folder. */
struct RipAndEncode : public RipRoad
{
    void SetUp() override
    {
        RipRoad::SetUp();
        // The album folder of an earlier test of this binary goes (the home folder is this binary's own).
        ASSERT_TRUE (inScratchHome());
        ASSERT_TRUE (albumFolder.deleteRecursively());
        juce::JPEGImageFormat jpeg;
        juce::PNGImageFormat png;
        ASSERT_TRUE (writeImage (front, jpeg, juce::Colours::red));
        ASSERT_TRUE (writeImage (back, png, juce::Colours::blue));
        writeCaptureSettings (10);
    }

    static bool writeImage (const juce::File& file, juce::ImageFileFormat& format, juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, 64, 64, true);
        juce::Graphics (image).fillAll (colour);
        juce::FileOutputStream out (file);
        return out.openedOk() && format.writeImageToStream (image, out);
    }

    /** From the first page to the format page with the item chosen (the output code it stores given); the window
        id, "" after a failure. */
    juce::String recordAndChoose (Program& program, FormatItem item, const juce::String& code,
                                  const juce::String& shots)
    {
        const auto window = startAndFindWindow (program);
        if (window.isEmpty() || ! toTheCapturePage (window, { front, back }, shots))
            return {};

        const std::vector<jack_test::Segment> programme { { 86 * block, 0.0f },
                                                          { toneBlocks * block, 0.5f, 441.0 },
                                                          { 172 * block, 0.0f },
                                                          { toneBlocks * block, 0.4f, 882.0 },
                                                          { 600 * block, 0.0f } };
        if (! capture (window, programme, shots))
            return {};
        EXPECT_EQ (namesIn (albumFolder), juce::StringArray ({ "Track1.wav", "Track2.wav" }));

        if (! clickForTitle (window, FrameButton::next, pageTitle (5)))
            return {};
        shoot (shots + "5-track-page");
        if (! clickForTitle (window, FrameButton::next, pageTitle (6)) || ! chooseFormatItem (window, item)
            || ! waitForSetting ("outputformat", code))
            return {};
        shoot (shots + "6-format-page");
        return window;
    }

    /** Next on the format page: waits for the final page, then checks that the album folder holds the two results
        of that extension, the cover copies and nothing else (the Track WAV files are gone). */
    void encodeIntoTheAlbumFolder (const juce::String& window, const juce::String& extension, const juce::String& shots)
    {
        click (window, FrameButton::next);
        ASSERT_TRUE (waitForName (window, pageTitle (7), 120000));
        shoot (shots + "7-final-page");

        juce::StringArray expected { "01 - Band - Track1" + extension, "02 - Band - Track2" + extension };
        expected.addArray ({ "Back.png", "Front.jpg" });
        EXPECT_EQ (namesIn (albumFolder), expected);
        for (auto [copy, source] : { std::pair { "Front.jpg", front }, std::pair { "Back.png", back } })
        {
            juce::MemoryBlock copied, original;
            EXPECT_TRUE (albumFolder.getChildFile (copy).loadFileAsData (copied)) << copy;
            EXPECT_TRUE (source.loadFileAsData (original));
            EXPECT_TRUE (copied == original) << copy;
        }
    }

    static constexpr int toneBlocks = 88; // about a second

    TempFolder temp;
    juce::File front = temp.file ("cover.jpg"), back = temp.file ("back side.png");
};

TEST_F (RipAndEncode, TwoRecordedTracksBecomeTaggedLameMp3sInBandLiveBesideTheCovers)
{
    Program program (jackEnvironment());
    const auto window = recordAndChoose (program, lameItem, "8", "lame-");
    ASSERT_TRUE (window.isNotEmpty());
    encodeIntoTheAlbumFolder (window, ".mp3", "lame-");

    // Every block from half a second (44 blocks) before the first tone to the end of the second track's minimum gap
    // is in one of the tracks: the first runs to 44 blocks before the second tone, the second to the end of its
    // minimum gap (86 silent blocks after its tone); the rest of the stop length is not recorded.
    const struct
    {
        const char *name, *title, *track;
        int blocks;
    } results[] = { { "01 - Band - Track1.mp3", "Track1", "1", toneBlocks + 172 },
                    { "02 - Band - Track2.mp3", "Track2", "2", 44 + toneBlocks + 86 } };
    for (auto& r : results)
    {
        SCOPED_TRACE (r.name);
        const auto mp3 = albumFolder.getChildFile (r.name);
        const auto decoded = temp.file (juce::String (r.title) + "-decoded.wav");
        ASSERT_EQ (runCommand ("lame --quiet --decode " + mp3.getFullPathName().quoted() + " "
                               + decoded.getFullPathName().quoted()),
                   0);
        // The MP3 frames round the length up to whole frames of 1152.
        const auto samples = readAudio (decoded).getNumSamples();
        EXPECT_GE (samples, r.blocks * block - 1152);
        EXPECT_LT (samples, r.blocks * block + 4 * 1152);

        const auto tags = probe (mp3);
        for (auto expected : { juce::String ("tag:artist=Band"), juce::String ("tag:album=Live"),
                               "tag:title=" + juce::String (r.title), "tag:track=" + juce::String (r.track) })
            EXPECT_TRUE (tags.contains (expected)) << expected << " in " << tags.joinIntoString (", ");
    }

    click (window, FrameButton::next); // "Quit"
    EXPECT_EQ (program.exitCode(), 0);
}

TEST_F (RipAndEncode, AnAacEncodeThroughTheMediaLibraryCarriesTheArtwork)
{
    Program program (jackEnvironment());
    const auto window = recordAndChoose (program, aacItem, "2", "aac-");
    ASSERT_TRUE (window.isNotEmpty());
    encodeIntoTheAlbumFolder (window, ".m4a", "aac-");

    const auto info = probe (albumFolder.getChildFile ("01 - Band - Track1.m4a"));
    for (auto* expected : { "stream=audio", "stream=video", "tag:artist=Band", "tag:album=Live", "tag:title=Track1" })
        EXPECT_TRUE (info.contains (expected)) << expected << " in " << info.joinIntoString (", ");

    click (window, FrameButton::next); // "Quit"
    EXPECT_EQ (program.exitCode(), 0);
}
