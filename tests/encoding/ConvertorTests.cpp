#include "support/TestSupport.h"
#include "support/BadAudioCorpus.h"
#include "support/RecordingRunner.h"
#include "encoding/FormatConvertor.h"

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace testing_support;

namespace
{
    using Channels = std::vector<std::vector<int>>;
    using MakeConversion = std::function<FormatConversion (const juce::File&, const juce::File&)>;

    /** The conversion that the converter of an output format runs. */
    MakeConversion conversionFor (int outputFormat)
    {
        return [outputFormat] (const juce::File& source, const juce::File& destination)
        { return FormatConvertor::makeConversion (outputFormat, source, destination); };
    }

    // Copying the bytes keeps the bit pattern without breaking the aliasing rules, as a pointer
    // cast between int and float would. Float samples use this to travel inside the int vectors.
    template <typename To, typename From>
    To bitCast (From value)
    {
        static_assert (sizeof (To) == sizeof (From));
        To result;
        std::memcpy (&result, &value, sizeof (To));
        return result;
    }

    /** Records what a conversion reports; asks to stop at the given call of shouldStop (1 = before the first
        block). */
    struct RecordingProgress : public WorkProgress
    {
        void setProgress (double p) override { progress.push_back (p); }
        void setStatus (const juce::String& s) override { status = s; }
        // The count is raised before the comparison, so the first call is number 1 and the default
        // stopAtCheck of -1 is not reached. The equality holds for one call; a later call would
        // answer false again.
        bool shouldStop() override { return ++stopChecks == stopAtCheck; }

        std::vector<double> progress;
        juce::String status;
        int stopChecks = 0, stopAtCheck = -1;
    };

    /** Writes a WAV file from left-justified 32-bit values (or float bits for a 32-bit float file). */
    bool writeIntWav (const juce::File& file, const Channels& channels, double rate, int bits)
    {
        // A JUCE file stream opens an existing file at its end, so an old fixture has to go first
        // or the new header would land behind it.
        file.deleteFile();
        auto out = file.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (out.get(), rate, (unsigned int) channels.size(), bits, {}, 0));

        if (writer == nullptr)
            return false;

        // The writer owns the stream once it has been created, so the pointer is let go here. On
        // the null return above the stream still belongs to out, which deletes it.
        out.release();
        std::vector<const int*> pointers;

        for (auto& c : channels)
            pointers.push_back (c.data());

        // JUCE's writer takes a null-terminated list of channel pointers. With no channels or no
        // frames the write is skipped and the result is still true: closing the writer leaves a
        // file that holds just a header.
        pointers.push_back (nullptr);
        return channels.empty() || channels[0].empty() || writer->write (pointers.data(), (int) channels[0].size());
    }

    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }

    /** The file's frames as left-justified 32-bit values, or float bits for floating-point readers. */
    Channels readInts (const juce::File& file)
    {
        // A file that no basic format can read gives an empty Channels, so callers check the
        // channel count before they index into it.
        auto reader = openReader (file);

        if (reader == nullptr)
            return {};

        Channels channels (reader->numChannels, std::vector<int> ((size_t) reader->lengthInSamples));
        std::vector<int*> pointers;

        for (auto& c : channels)
            pointers.push_back (c.data());

        reader->read (pointers.data(), (int) pointers.size(), 0, (int) reader->lengthInSamples, false);
        return channels;
    }

    /** 24-bit noise over a slow tone: compresses little, so any lost byte shows. */
    Channels makeSource24 (int numFrames)
    {
        // The fixed seed gives the same samples on each run, so a failure can be repeated.
        juce::Random random (1234);
        std::vector<int> samples ((size_t) numFrames);

        for (int i = 0; i < numFrames; ++i)
        {
            const auto tone = 3000000.0 * std::sin (i * 0.01);
            // The sum stays within 5000000 either way, inside the 24-bit limit of 8388607.
            // Multiplying by 256 shifts it to the top of the int, at most 1280000000, with the
            // lowest byte zero.
            samples[(size_t) i] = ((int) tone + random.nextInt ({ -2000000, 2000000 })) * 256;
        }

        return { samples };
    }

    // The single quotes keep a path with spaces together as one shell argument. The path itself
    // must not contain a single quote.
    juce::String quoted (const juce::File& f)
    {
        return "'" + f.getFullPathName() + "'";
    }

    // Error output is merged into the result so that a failing tool's message can be shown in the
    // assertion. Trimming drops the final newline, which lets a tool's answer be compared with
    // plain text such as "48000".
    juce::String toolOutput (const juce::String& command, int* exitCode = nullptr)
    {
        juce::String out;
        const auto code = runCommand (command + " 2>&1", &out);

        if (exitCode != nullptr)
            *exitCode = code;

        return out.trim();
    }

    //==============================================================================
    struct ConverterCase
    {
        const char* name;
        const char* soxType; // how the source is made from a WAV fixture; "" keeps the WAV
        const char* sourceExtension; // the case of the extension is part of the routing under test
        const char* destinationExtension;
        MakeConversion make;
        bool lossless;
    };

    // GoogleTest finds this by its name and argument types and prints the case's name instead of
    // the raw bytes of the struct.
    void PrintTo (const ConverterCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    const ConverterCase converterCases[] = {
        { "aiff", "", ".wav", ".aiff", conversionFor (OutputFormat::aiff), true },
        { "flac", "", ".wav", ".flac", conversionFor (OutputFormat::flac), true },
        { "ogg", "", ".wav", ".ogg", conversionFor (OutputFormat::oggVorbis), false },
        { "wavFromFlac", "flac", ".Flac", ".wav", conversionFor (OutputFormat::wav), true },
        { "wavFromAif", "aiff", ".Aif", ".wav", conversionFor (OutputFormat::wav), true },
        { "wavFromAIFF", "aiff", ".AIFF", ".wav", conversionFor (OutputFormat::wav), true },
        { "wavFromOgg", "ogg", ".OGG", ".wav", conversionFor (OutputFormat::wav), false },
    };

    struct ConverterTest : public ::testing::TestWithParam<ConverterCase>
    {
        /** The source of this case, made from a WAV fixture (with sox for the decoder's formats). */
        juce::File makeSource (const Channels& frames, int bits = 24, const juce::String& stem = "Track12")
        {
            // The stem becomes part of the source's name, and the status check in the first test
            // relies on the default "Track12". The fixture has its own suffix so that it cannot
            // collide with the source.
            const auto wav = folder.file (stem + "-fixture.wav");
            EXPECT_TRUE (writeIntWav (wav, frames, 48000.0, bits));

            if (juce::String (GetParam().soxType).isEmpty())
            {
                const auto source = folder.file (stem + GetParam().sourceExtension);
                EXPECT_TRUE (wav.moveFileTo (source));
                return source;
            }

            const auto source = folder.file (stem + GetParam().sourceExtension);
            int code = 0;
            // The explicit -t tells sox the type, so the unusual spelling of the extension matters
            // to the converter under test and not to the tool that makes the input.
            const auto out =
                toolOutput ("sox " + quoted (wav) + " -t " + GetParam().soxType + " " + quoted (source), &code);
            EXPECT_EQ (code, 0) << out;
            return source;
        }

        juce::File destination() const { return folder.file (juce::String ("out") + GetParam().destinationExtension); }

        bool convert (const juce::File& source, RecordingProgress& progress)
        {
            return runFormatConversion (GetParam().make (source, destination()), progress);
        }

        TempFolder folder;
    };
}

//==============================================================================
TEST_P (ConverterTest, WritesEveryFrameAsStereo16BitAtTheSourceRate)
{
    const auto frames = makeSource24 (250000);
    const auto source = makeSource (frames);
    // The old text is 3000000 bytes long, three times the 1000000 bytes that 250000 stereo 16-bit
    // frames take, so it is longer than the uncompressed results too.
    const auto out = destination();
    // An older, longer file at the destination is replaced, not appended to.
    ASSERT_TRUE (out.replaceWithText (juce::String::repeatedString ("old bytes ", 300000)));

    RecordingProgress progress;
    ASSERT_TRUE (convert (source, progress));

    EXPECT_EQ (progress.status, "Track12");
    // The values are the share of frames done: 0, 100000, 200000 and 250000 out of 250000. A
    // different block size would change this list.
    EXPECT_EQ (progress.progress, (std::vector<double> { 0.0, 0.4, 0.8, 1.0 })); // blocks of 100000, 100000, 50000

    EXPECT_EQ (toolOutput ("soxi -c " + quoted (out)), "2");
    EXPECT_EQ (toolOutput ("soxi -r " + quoted (out)), "48000");
    EXPECT_EQ (toolOutput ("soxi -s " + quoted (out)), "250000");
    const juce::String extension (GetParam().destinationExtension);

    if (extension == ".flac")
    {
        int code = -1;
        // Testing decodes the whole stream and compares it with the checksum stored in the file,
        // so damage inside a frame is found as well as a bad header.
        const auto test = toolOutput ("flac -t -s " + quoted (out), &code);
        EXPECT_EQ (code, 0) << test;
        EXPECT_EQ (
            toolOutput ("metaflac --show-total-samples --show-channels --show-bps --show-sample-rate " + quoted (out)),
            "250000\n2\n16\n48000");
    }
    else if (extension == ".ogg")
    {
        int code = -1;
        const auto info = toolOutput ("ogginfo " + quoted (out), &code);
        EXPECT_EQ (code, 0) << info;
        EXPECT_TRUE (info.contains ("ENCODER=Norvale Sulcora")) << info;
        EXPECT_TRUE (info.contains ("Channels: 2")) << info;
        EXPECT_TRUE (info.contains ("Rate: 48000")) << info;
        EXPECT_TRUE (info.contains ("Nominal bitrate: 160.000000 kb/s")) << "quality 0.5: " << info;
    }
    else
    {
        // AIFF and WAV destinations come here. Vorbis has no bit depth to ask for, and FLAC's was
        // read by metaflac above.
        EXPECT_EQ (toolOutput ("soxi -b " + quoted (out)), "16");
    }

    const auto written = readInts (out);
    ASSERT_EQ (written.size(), 2u);
    ASSERT_EQ (written[0].size(), 250000u);
    EXPECT_EQ (written[0], written[1]) << "a mono source fills both channels";

    if (GetParam().lossless)
    {
        // 16-bit writers keep the top 16 bits of each 24-bit value.
        std::vector<int> expected (frames[0].size());

        // The mask truncates and does not round: 0x12345600 becomes 0x12340000. A negative value
        // moves down, so -256 becomes -65536, which is -1 in 16 bits. The unsigned cast keeps the
        // mask a plain bit operation.
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = (int) ((juce::uint32) frames[0][i] & 0xffff0000u);

        EXPECT_EQ (written[0], expected);
    }
    else if (extension == ".wav")
    {
        // An Ogg Vorbis source is decoded by JUCE's float reader and rounded to 16 bits.
        const auto decoded = readInts (source);
        ASSERT_EQ (decoded[0].size(), 250000u);

        for (size_t i = 0; i < decoded[0].size(); ++i)
        {
            // The Ogg reader delivers float bits, while the WAV holds integers in the upper half
            // of the int. A decoded 0.25 becomes 8192 and, times 65536, 536870912. The assertion
            // ends the loop at the first bad frame instead of reporting thousands.
            const auto x = bitCast<float> (decoded[0][i]);
            ASSERT_EQ (written[0][i], StereoBlockReader::floatTo16Bit (x) * 65536) << "frame " << i;
        }
    }
    else
    {
        // Lossy: the encoded noise stays close to the source.
        double error = 0, energy = 0;

        for (size_t i = 0; i < frames[0].size(); ++i)
        {
            // Dividing by 2 to the power of 31 brings the integer source to the -1 to 1 range of
            // the decoded floats.
            const double s = frames[0][i] / 2147483648.0, o = bitCast<float> (written[0][i]);
            error += (s - o) * (s - o);
            energy += s * s;
        }

        // The noise holds about 23% of the source's energy, so an encoder that kept just the tone
        // would miss this limit. A shift by one frame would fail too, since the noise would no
        // longer line up and the error would be near 46%.
        EXPECT_LT (error / energy, 0.15);
    }
}

TEST_P (ConverterTest, ZeroFrameSourceFailsAndWritesNothing)
{
    // A source without frames is refused like any other input that holds no audio.
    const auto source = makeSource ({ {} }, 16);
    RecordingProgress progress;
    EXPECT_FALSE (convert (source, progress));
    EXPECT_FALSE (destination().exists());
    // The pattern ".*" matches names that begin with a dot, so this finds a hidden unfinished file
    // that the check of the destination would overlook.
    EXPECT_TRUE (folder.folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").isEmpty());
}

TEST_P (ConverterTest, MissingSourceLeavesAnExistingDestinationUntouched)
{
    // The destination exists before the run, which shows that a source that cannot be opened is
    // noticed before anything at the destination is replaced.
    const auto out = destination();
    ASSERT_TRUE (out.replaceWithText ("keep me"));
    RecordingProgress progress;

    EXPECT_FALSE (convert (folder.file (juce::String ("missing") + GetParam().sourceExtension), progress));
    EXPECT_EQ (out.loadFileAsString(), "keep me");
}

TEST_P (ConverterTest, TextFileAsSourceFails)
{
    // The name carries an extension the converter accepts, so the refusal has to come from the
    // content.
    const auto source = folder.file (juce::String ("notes") + GetParam().sourceExtension);
    ASSERT_TRUE (source.replaceWithText ("This is not audio at all."));
    RecordingProgress progress;

    EXPECT_FALSE (convert (source, progress));
    EXPECT_EQ (source.loadFileAsString(), "This is not audio at all.");
    EXPECT_FALSE (destination().exists()) << "nothing is written";
}

TEST_P (ConverterTest, CancelOnTheSecondBlockLeavesNoDestination)
{
    const auto source = makeSource (makeSource24 (250000));
    RecordingProgress progress;
    // The first check lets 100000 of the 250000 frames through and the second one stops the run,
    // so there is partial output to clean up. A count of exactly 2 afterwards shows that the
    // converter did not ask again once told to stop.
    progress.stopAtCheck = 2;

    EXPECT_FALSE (convert (source, progress));
    EXPECT_EQ (progress.stopChecks, 2);
    EXPECT_FALSE (destination().exists());
    EXPECT_TRUE (source.existsAsFile());
}

TEST_P (ConverterTest, FullDiskFailsAndDeletesThePartialFile)
{
    // A short write at different points: the first buffer flush, the middle, the last bytes of the final flush.
    const auto source = makeSource (makeSource24 (250000));
    // A run without a limit comes first. It gives the full size from which the limits are derived,
    // and its result is the existing destination that the failing runs must leave alone.
    RecordingProgress unlimited;
    ASSERT_TRUE (convert (source, unlimited));
    const auto fullSize = destination().getSize();
    ASSERT_GT (fullSize, 64 * 1024);
    // For the uncompressed formats, at about 1000000 bytes, the writes break off at 16384, at
    // about 500000 and ten bytes before the end. The size check above keeps the first limit well
    // below the other two.
    const juce::int64 limits[] = { 16 * 1024, fullSize / 2, fullSize - 10 };

    for (auto limit : limits)
    {
        SCOPED_TRACE (limit);
        // Passing the file size limit raises this signal, whose default action ends the process.
        // Ignored, it lets the write fail with an error that the converter can handle.
        std::signal (SIGXFSZ, SIG_IGN);
        rlimit previous {};
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // The soft limit alone is lowered. The hard limit stays, so the process may raise the soft
        // one again without special rights.
        limited.rlim_cur = (rlim_t) limit;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

        RecordingProgress progress;
        const bool converted = convert (source, progress);
        // The limit holds for the whole process and for any file it writes, so it is lifted right
        // after the run, before an assertion can report or leave the loop.
        setrlimit (RLIMIT_FSIZE, &previous);

        // The result of the earlier run stays as it was, and no partial file is left beside it.
        EXPECT_FALSE (converted);
        EXPECT_EQ (destination().getSize(), fullSize);
        EXPECT_TRUE (folder.folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").isEmpty());
    }
}

TEST_P (ConverterTest, DestinationThatCannotBeReplacedFailsAndStays)
{
    // A short source is enough, as the obstacle is the folder standing at the destination and not
    // the amount of data.
    const auto source = makeSource (makeSource24 (1000));
    const auto out = destination();
    ASSERT_TRUE (out.createDirectory());
    ASSERT_TRUE (out.getChildFile ("inside").replaceWithText ("x")); // a non-empty folder cannot be deleted
    RecordingProgress progress;

    EXPECT_FALSE (convert (source, progress));
    EXPECT_TRUE (out.isDirectory());
    EXPECT_EQ (out.getChildFile ("inside").loadFileAsString(), "x");
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Formats, ConverterTest, ::testing::ValuesIn (converterCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (ConverterFloatSource, RoundsAndClipsTo16Bits)
{
    TempFolder folder;
    const std::vector<float> input { 1.5f, -2.0f, 0.25f, -0.25f, 1.0f, -1.0f, 0.0f, 0.75f, 1.0f / 32767.0f };
    const std::vector<int> expected { 32767, -32767, 8192, -8192, 32767, -32767, 0, 24575, 1 };

    std::vector<int> bits;

    for (auto x : input)
        bits.push_back (bitCast<int> (x));

    const auto source = folder.file ("float.wav");
    ASSERT_TRUE (writeIntWav (source, { bits }, 44100.0, 32));

    const std::pair<MakeConversion, const char*> converters[] = { { conversionFor (OutputFormat::aiff), "out.aiff" },
                                                                  { conversionFor (OutputFormat::flac), "out.flac" } };

    for (auto [make, name] : converters)
    {
        SCOPED_TRACE (name);
        const auto out = folder.file (name);
        RecordingProgress progress;
        ASSERT_TRUE (runFormatConversion (make (source, out), progress));

        const auto written = readInts (out);
        ASSERT_EQ (written.size(), 2u);
        std::vector<int> as16;

        for (auto v : written[1])
            as16.push_back (v >> 16);

        EXPECT_EQ (as16, expected);
    }

    // The interleaved form the MP3 encoder takes: left and right alternate.
    auto reader = openReader (source);
    StereoBlockReader blocks (*reader, 4);
    ASSERT_TRUE (blocks.read (0, 3));
    juce::int16 interleaved[6] {};
    blocks.copyInterleaved16 (interleaved, 3);
    EXPECT_EQ (std::vector<juce::int16> (interleaved, interleaved + 6),
               (std::vector<juce::int16> { 32767, 32767, -32767, -32767, 8192, 8192 }));
}

TEST (WavConvertorRouting, DecodesOggFlacAndAiffLocallyAndSendsTheRestToTheMediaLibrary)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/m/a.ogg", "Ogg-Vorbis file" },
        { "/m/a.OGG", "Ogg-Vorbis file" },
        { "/m/a.Flac", "FLAC file" },
        { "/m/a.flac", "FLAC file" },
        { "/m/a.Aif", "AIFF file" },
        { "/m/a.AIFF", "AIFF file" },
        { "/m/a.wav", nullptr },
        { "/m/a.mp3", nullptr },
        { "/m/a.m4a", nullptr },
        { "/m/a.ogg.mp3", nullptr },
        { "/m/aiff", nullptr },
    };

    for (auto& [path, formatName] : cases)
    {
        SCOPED_TRACE (path);
        const auto format = FormatConvertor::localDecoderFor (path);

        if (formatName == nullptr)
            EXPECT_EQ (format, nullptr);
        else
            ASSERT_NE (format, nullptr) << path;

        if (format != nullptr && formatName != nullptr)
        {
            EXPECT_EQ (format->getFormatName(), formatName);
        }

        // The WAV output sends what it cannot decode; the media library's formats send everything; the writers none.
        EXPECT_EQ (FormatConvertor (OutputFormat::wav).usesMediaLibrary (path), formatName == nullptr);
        EXPECT_TRUE (FormatConvertor (OutputFormat::itunesLossless).usesMediaLibrary (path));
        EXPECT_FALSE (FormatConvertor (OutputFormat::flac).usesMediaLibrary (path));
    }
}

//==============================================================================
TEST (ConverterBadInput, EveryConverterRefusesEveryBrokenSourceAtOnceAndKeepsTheStaleDestination)
{
    TempFolder temp;
    const auto corpus = makeBadAudioCorpus (temp.folder);

    struct Converter
    {
        const char* name;
        const char* extension;
        MakeConversion make;
    };

    const Converter converters[] = {
        { "aiff", ".aiff", conversionFor (OutputFormat::aiff) },
        { "flac", ".flac", conversionFor (OutputFormat::flac) },
        { "ogg", ".ogg", conversionFor (OutputFormat::oggVorbis) },
        { "wav from ogg", ".wav",
          [] (const juce::File& s, const juce::File& d)
          {
              return makeFormatConversion (s, d, std::make_shared<juce::OggVorbisAudioFormat>(),
                                           std::make_shared<juce::WavAudioFormat>(), 16, 0);
          } },
    };

    for (const auto& converter : converters)
    {
        for (const auto& bad : corpus)
        {
            SCOPED_TRACE (juce::String (converter.name) + ": " + bad.name);
            const auto before = contentOf (bad.file);
            const auto out = temp.file (juce::String ("out") + converter.extension);
            ASSERT_TRUE (out.replaceWithText ("stale"));
            const auto started = juce::Time::getMillisecondCounter();

            RecordingProgress progress;
            EXPECT_FALSE (runFormatConversion (converter.make (bad.file, out), progress));

            EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
            EXPECT_TRUE (contentOf (bad.file) == before);
            EXPECT_EQ (out.loadFileAsString(), "stale") << "a failed run leaves what stood there";
            EXPECT_TRUE (temp.folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").isEmpty());
        }

        // A good source replaces the stale file with this run's result.
        SCOPED_TRACE (converter.name);
        const auto good = juce::String (converter.name) == "wav from ogg" ? makeGoodOgg (temp.file ("good.ogg"))
                                                                          : makeGoodWav (temp.file ("good.wav"));
        const auto out = temp.file (juce::String ("out") + converter.extension);
        RecordingProgress progress;
        EXPECT_TRUE (runFormatConversion (converter.make (good, out), progress));
        EXPECT_NE (out.loadFileAsString(), "stale");
        EXPECT_GT (readAudio (out).getNumSamples(), 0);
    }
}

TEST (ConverterBadInput, ASourceThatComesUpShortMidwayLeavesNoResult)
{
    // A chunk before the data hides that the header claims 20000 frames more than the file holds.
    TempFolder temp;
    auto bytes = makeWavBytes (1, 2, 44100, 16, 4 * 220000, 4 * 200000);
    juce::MemoryOutputStream withList;
    withList.write (bytes.getData(), 36);
    withList.write ("LIST", 4);
    withList.writeInt (200000);
    withList.writeRepeatedByte (0, 200000);
    withList.write (static_cast<const char*> (bytes.getData()) + 36, bytes.getSize() - 36);
    const auto source = temp.file ("short.wav");
    ASSERT_TRUE (source.replaceWithData (withList.getData(), withList.getDataSize()));

    const auto out = temp.file ("out.flac");
    RecordingProgress progress;
    EXPECT_FALSE (runFormatConversion (FormatConvertor::makeConversion (OutputFormat::flac, source, out), progress));
    EXPECT_FALSE (out.exists());
    EXPECT_TRUE (temp.folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").isEmpty());
}

//==============================================================================
TEST (ConvertorTable, EachOutputFormatsWindowStatusAndExtension)
{
    ConversionSettings settings;
    settings.translator = [] (const juce::String& text) { return "<" + text + ">"; };

    // Sources that do not exist: every conversion shows its window and status line, then fails at once.
    const struct
    {
        int code;
        const char* source;
        const char* title;
        bool progressBar;
        const char* status;
        const char* extension;
    } cases[] = {
        { OutputFormat::wav, "/m/a.flac", "<Converting to WAV...>", true, "a", ".wav" },
        { OutputFormat::wav, "/m/a.mp3", "<Converting to WAV...>", true, "Sending track to iTunes...", ".wav" },
        { OutputFormat::itunesAac, "/m/a.wav", "<Converting to AAC...>", true, "", ".m4a" },
        { OutputFormat::itunesLossless, "/m/a.wav", "<Converting to Apple Lossless...>", true, "", ".m4a" },
        { OutputFormat::aiff, "/m/a.wav", "<Converting to aiff...>", true, "a", ".aiff" },
        { OutputFormat::oggVorbis, "/m/a.wav", "<Converting to ogg...>", true, "a", ".ogg" },
        { OutputFormat::flac, "/m/a.wav", "<Converting to flac...>", true, "a", ".flac" },
        { OutputFormat::itunesMp3, "/m/a.wav", "<Converting to mp3...>", false, "Converting a", ".mp3" },
        { 0, "/m/a.ogg", "<Converting to WAV...>", true, "a", ".wav" }, // a code that is not listed
        { 9, "/m/a.ogg", "<Converting to WAV...>", true, "a", ".wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.code) + " " + c.source);
        RecordingRunner runner;
        EXPECT_FALSE (makeConvertor (c.code)->convert (c.source, "/m/out", settings, runner));
        ASSERT_EQ (runner.windows.size(), 1u);
        EXPECT_EQ (runner.windows[0].title, c.title);
        EXPECT_EQ (runner.windows[0].progressBar, c.progressBar);
        EXPECT_EQ (runner.statuses.joinIntoString ("|"), c.status);
        EXPECT_EQ (extensionFor (c.code), c.extension);
    }

    // LAME's MP3 has a class of its own (tested with the library).
    EXPECT_EQ (extensionFor (OutputFormat::lameMp3), ".mp3");
    EXPECT_EQ (dynamic_cast<FormatConvertor*> (makeConvertor (OutputFormat::lameMp3).get()), nullptr);
}
