// The MP3 converter: its core against a probe library (the record, the chunks, every failure path and Cancel)
// and against the real lame_enc.so (files checked with `lame --decode` and ffprobe).

#include "support/TestSupport.h"
#include "support/BadAudioCorpus.h"
#include "platform/lameMp3Frames.h"
#include "encoding/LameEncoder.h"
#include "encoding/Mp3LameConvertorCore.h"

#include <dlfcn.h>
#include <sys/stat.h>

using namespace testing_support;
using namespace lame_testing;

namespace
{
    /** Writes a WAV file from raw little-endian sample bytes (format 1 integer PCM, 3 floating point). */
    void writeRawWav (const juce::File& file, int channels, int rate, int bits, int formatTag,
                      const juce::MemoryBlock& samples)
    {
        // Builds the 44-byte header by hand, so that sample formats and exact values can be chosen
        // freely. writeInt and writeShort store little-endian numbers, as WAV needs.
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk
        // and 8 for the data header make 36, plus the samples.
        out.writeInt ((int) (36 + samples.getSize()));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort ((short) formatTag);
        out.writeShort ((short) channels);
        out.writeInt (rate);
        // Bytes per second, then bytes per frame: 16-bit stereo at 44100 Hz gives 176400 and 4.
        out.writeInt (rate * channels * bits / 8);
        out.writeShort ((short) (channels * bits / 8));
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) samples.getSize());
        out << samples;
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    }

    /** A 16-bit WAV file with a ramp of distinct values: left n, right -n (or only left for mono). */
    void writeRamp16 (const juce::File& file, int channels, int numFrames, int rate = 44100)
    {
        juce::MemoryOutputStream samples;

        // Values start at 1, so no real frame is 0 and padding can be told from sound. They must
        // fit 16 bits, which limits a ramp to 32767 frames.
        for (int i = 0; i < numFrames; ++i)
            for (int c = 0; c < channels; ++c)
                samples.writeShort ((short) (c == 0 ? i + 1 : -(i + 1)));

        writeRawWav (file, channels, rate, 16, 1, samples.getMemoryBlock());
    }

    /** The 16-bit values in a file the probe wrote (its "MP3" bytes are the chunks as they came). */
    std::vector<juce::int16> probeValues (const juce::File& file)
    {
        // A missing file gives an empty vector. A file of 12004 bytes gives 6002 values; an odd
        // last byte would be dropped.
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        std::vector<juce::int16> values (data.getSize() / 2);
        std::memcpy (values.data(), data.getData(), values.size() * 2);
        return values;
    }

    /** Stops the conversion when it looks at Cancel for the given time (1 = before the first chunk). */
    struct TestProgress : WorkProgress
    {
        explicit TestProgress (int stopAtCheck = 0) : stopAt (stopAtCheck) {}

        void setProgress (double p) override { progress.push_back (p); }
        void setStatus (const juce::String& s) override { status = s; }
        // The counter goes up before it is compared, so the first look is number 1 and a stopAt of
        // 0 never matches. With 3, the first two looks return false and the third returns true.
        bool shouldStop() override { return ++checks == stopAt; }

        int stopAt, checks = 0;
        std::vector<double> progress;
        juce::String status;
    };

    // Keeps the two stages apart: prepared false means the conversion was refused before it
    // started, prepared true with result false means it broke off on the way.
    struct Outcome
    {
        bool prepared = false, result = false;
    };

    Outcome convertFile (const juce::File& library, const juce::File& source, const juce::File& destination, bool vbr,
                         int quality, WorkProgress& progress)
    {
        Mp3LameConvertorCore core (source, destination, { library, vbr, quality });
        Outcome outcome;
        outcome.prepared = core.prepare();

        if (outcome.prepared)
            outcome.result = core.run (progress);

        return outcome;
    }

    // RTLD_NOLOAD makes dlopen return a handle only for a library that is already in the process,
    // so asking does not load it. A handle found this way adds a reference, which dlclose gives
    // back; otherwise the question itself would keep the library loaded.
    bool isResident (const juce::File& library)
    {
        auto* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

        if (handle != nullptr)
            dlclose (handle);

        return handle != nullptr;
    }

    //==============================================================================
    class LameProbeConversion : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The probe leaves its call list and its copy of the record in this folder, where the
            // tests read them.
            setenv ("LAME_PROBE_DIR", temp.folder.getFullPathName().toRawUTF8(), 1);
            // convert leaves the mode set in the process environment, so a mode from an earlier
            // test is cleared here.
            unsetenv ("LAME_PROBE_MODE");
        }

        void TearDown() override
        {
            EXPECT_FALSE (LameEncoder::isLoaded()) << "every conversion releases the library";
            EXPECT_FALSE (isResident (probe));
        }

        // Runs one conversion with the probe in the given mode, where an empty mode is the normal
        // run. An empty library File stands for the probe itself; only tests of refused libraries
        // pass another one.
        Outcome convert (const juce::File& source, const juce::String& mode = {}, int stopAtCheck = 0, bool vbr = true,
                         int quality = 2, const juce::File& library = {})
        {
            setenv ("LAME_PROBE_MODE", mode.toRawUTF8(), 1);
            // The list is removed first, so calls() shows this conversion only and is empty if the
            // library was never called.
            temp.file ("calls.txt").deleteFile();
            TestProgress progress (stopAtCheck);
            return convertFile (library == juce::File() ? probe : library, source, destination, vbr, quality, progress);
        }

        // Joins the lines of the call list into one text, such as "init, encode 2000, close", so
        // the order of the calls is compared along with the calls.
        juce::String calls() const
        {
            return juce::StringArray::fromLines (temp.file ("calls.txt").loadFileAsString().trim())
                .joinIntoString (", ");
        }

        // temp must be declared before destination, whose path is built from it.
        TempFolder temp;
        const juce::File probe = binaryBeside ("lame_probe.so");
        const juce::File destination = temp.file ("out.mp3");
    };
}

//==============================================================================
TEST_F (LameProbeConversion, RecordForEachChoice)
{
    struct Case
    {
        const char* name;
        int rate;
        bool vbr;
        int quality;
        juce::uint32 bitrate, enableVbr, vbrQuality;
    };

    // Level 0 is passed in as 10 and has to reach the record as 0. A CBR choice without a listed
    // rate leaves the bitrate at 0. In the last row the source rate changes while the field at
    // offset 16 stays 44100.
    const Case cases[] = {
        { "VBR level 0 (stored as 10)", 44100, true, 10, 192, 1, 0 },
        { "VBR level 2", 44100, true, 2, 192, 1, 2 },
        { "CBR 320", 44100, false, 320, 320, 0, 0 },
        { "CBR with no listed rate", 44100, false, 0, 0, 0, 0 },
        { "22050 Hz source", 22050, true, 2, 192, 1, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = temp.file ("source.wav");
        writeRamp16 (source, 2, 10, c.rate);
        ASSERT_TRUE (convert (source, {}, 0, c.vbr, c.quality).result);

        // Maps the offset of each 32-bit field to its value. Offsets that are not listed must hold
        // zero bytes, so a value that lands in a wrong place is noticed.
        std::map<int, juce::uint32> expected = {
            { 0, 256 },    { 4, 1 },  { 8, 331 },          { 12, (juce::uint32) c.rate },
            { 16, 44100 }, { 20, 1 }, { 24, c.bitrate },   { 32, 4 },
            { 60, 1 },     { 64, 1 }, { 68, c.enableVbr }, { 72, c.vbrQuality },
            { 84, 1 }
        };
        juce::MemoryBlock record;
        temp.file ("record.bin").loadFileAsData (record);
        ASSERT_EQ (record.getSize(), 331u);
        auto* bytes = static_cast<const juce::uint8*> (record.getData());

        for (int offset = 0; offset < 331; ++offset)
        {
            // Clearing the two low bits gives the start of the field that a byte belongs to:
            // offset 13 falls in the field at 12.
            const auto field = expected.find (offset & ~3);
            const bool inField = field != expected.end() && offset < 88;
            // Picks the byte in little-endian order. For 44100, which is 0xAC44, offset 12 must
            // hold 0x44 and offset 13 must hold 0xAC.
            const auto byte = inField ? (field->second >> (8 * (offset & 3))) & 0xff : 0u;
            EXPECT_EQ (bytes[offset], byte) << "byte " << offset;
        }
    }
}

TEST_F (LameProbeConversion, ChunksAreWholeInterleaved16BitValues)
{
    // Stereo 16-bit, 2500 frames: three chunks of 1000 frames, the last padded with silence, then the flush.
    const auto source = temp.file ("Track07.wav");
    writeRamp16 (source, 2, 2500);
    TestProgress progress;
    const auto outcome = convertFile (probe, source, destination, true, 2, progress);
    ASSERT_TRUE (outcome.result);
    EXPECT_EQ (progress.status, "Track07");
    // The steps are frames done out of 2500: 1000 give 0.4 and 2000 give 0.8. The padded third
    // chunk must end at 1.0, not at 1.2.
    EXPECT_EQ (progress.progress, (std::vector<double> { 0.0, 0.4, 0.8, 1.0 }));

    const auto values = probeValues (destination);
    ASSERT_EQ (values.size(), 3u * 2000u + 2u); // and the 4 bytes of the flush

    for (int i = 0; i < 3000; ++i)
    {
        // Each frame has its own value, so a frame lost, doubled or swapped at a chunk border
        // (frame 1000 must hold 1001) shows up at once.
        ASSERT_EQ (values[(size_t) (2 * i)], i < 2500 ? i + 1 : 0) << "left of frame " << i;
        ASSERT_EQ (values[(size_t) (2 * i + 1)], i < 2500 ? -(i + 1) : 0) << "right of frame " << i;
    }

    // Value 6000 is byte 12000, right behind the three chunks, where the flush has put its four
    // bytes.
    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (values.data() + 6000), 4), "END.");
}

TEST_F (LameProbeConversion, SampleFormatsBecome16BitPairs)
{
    struct Case
    {
        const char* name;
        int channels, bits, formatTag;
        std::vector<double> samples; // per frame, per channel
        std::vector<juce::int16> expectedPairs; // left, right per frame
    };

    // The 24-bit row drops the low byte by rounding down, so -0x123456 becomes -0x1235 and not
    // -0x1234. Floats are scaled by 32767: 0.25 gives 8191.75 and rounds to 8192, and 0.6 / 32767
    // rounds to 1. Clipping is symmetric, so -1.5 ends at -32767.
    const Case cases[] = {
        { "mono gives both sides", 1, 16, 1, { 1000, -32768, 32767 }, { 1000, 1000, -32768, -32768, 32767, 32767 } },
        { "24-bit keeps its top 16 bits",
          2,
          24,
          1,
          { 0x123456, -0x123456, 0x7fffff, -0x800000 },
          { 0x1234, -0x1235, 0x7fff, -0x8000 } },
        { "float rounds and clips at 32767",
          2,
          32,
          3,
          { 0.25, -0.25, 1.5, -1.5, 0.6 / 32767.0, -1.0 },
          { 8192, -8192, 32767, -32767, 1, -32767 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream raw;

        for (auto s : c.samples)
        {
            if (c.formatTag == 3)
                raw.writeFloat ((float) s);
            else if (c.bits == 24)
            {
                // The low byte goes first and the upper 16 bits follow in little-endian order:
                // 0x123456 is written as 56 34 12.
                const auto v = (int) s;
                raw.writeByte ((char) (v & 0xff));
                raw.writeShort ((short) (v >> 8));
            }
            else
                raw.writeShort ((short) s);
        }

        const auto source = temp.file ("formats.wav");
        writeRawWav (source, c.channels, 44100, c.bits, c.formatTag, raw.getMemoryBlock());
        ASSERT_TRUE (convert (source).result);

        const auto values = probeValues (destination);
        // Two or three frames of source still make one full chunk of 1000 frames, or 2000 values,
        // plus the two values of the flush.
        ASSERT_EQ (values.size(), 2000u + 2u);

        // Everything behind the expected pairs has to be silence, so leftovers in the chunk buffer
        // would be caught.
        for (size_t i = 0; i < 2000; ++i)
            ASSERT_EQ (values[i], i < c.expectedPairs.size() ? c.expectedPairs[i] : 0) << "value " << i;
    }
}

TEST_F (LameProbeConversion, EndsOfTheStream)
{
    struct Case
    {
        const char* name;
        const char* mode;
        int stopAtCheck;
        bool result;
        const char* calls;
        long keptBytes; // -1: no file is left
    };

    // Two-and-a-half chunks of source: a full run encodes three chunks.
    const Case cases[] = {
        { "finished: flushed, closed, tagged", "", 0, true,
          "init, encode 2000, encode 2000, encode 2000, deinit, tag 12004", 12004 },
        { "Cancel before the third chunk", "", 3, false, "init, encode 2000, encode 2000, close", -1 },
        { "Cancel before the first chunk", "", 1, false, "init, close", -1 },
        { "encoding error", "encodeError", 0, false, "init, encode 2000, encode 2000, close", 4000 },
        { "more bytes reported than the buffer holds", "oversizedOutput", 0, false,
          "init, encode 2000, encode 2000, close", 4000 },
        { "failed flush", "flushError", 0, false, "init, encode 2000, encode 2000, encode 2000, deinit, close", 12000 },
        { "failed tag", "tagError", 0, false, "init, encode 2000, encode 2000, encode 2000, deinit, tag 12004", 12004 },
    };

    const auto source = temp.file ("source.wav");
    writeRamp16 (source, 2, 2500);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        destination.replaceWithText ("an older file of this name");
        const auto outcome = convert (source, c.mode, c.stopAtCheck);
        EXPECT_TRUE (outcome.prepared);
        EXPECT_EQ (outcome.result, c.result);
        EXPECT_EQ (calls(), c.calls);
        EXPECT_EQ (destination.existsAsFile(), c.keptBytes >= 0) << "a cancelled file goes, a failed one is kept";
        if (c.keptBytes >= 0)
            EXPECT_EQ ((long) destination.getSize(), c.keptBytes);
        EXPECT_FALSE (LameEncoder::isLoaded());
    }
}

TEST_F (LameProbeConversion, FailuresBeforeTheStartTouchNothing)
{
    const auto source = temp.file ("source.wav");
    writeRamp16 (source, 2, 100);
    const auto text = temp.file ("notes.wav");
    text.replaceWithText ("not a wave file");
    const auto folder = temp.file ("a folder.so");
    folder.createDirectory();
    const auto fifo = temp.file ("fifo.so");
    // Opening a pipe that has no writer blocks, so a path check that simply opened the file would
    // hang here.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto noTag = binaryBeside ("lame_probe_notag.so");

    // A relative name is not looked up anywhere, not even in the current folder where the library lies.
    struct InFolder
    {
        explicit InFolder (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
        ~InFolder() { previous.setAsCurrentWorkingDirectory(); }
        // This initialiser runs before the constructor's body changes the folder, so it holds the
        // old one for the destructor to restore.
        const juce::File previous = juce::File::getCurrentWorkingDirectory();
    } inLibraryFolder (probe.getParentDirectory());
    // The unchecked path keeps the bare name as it is, so the library's own path check gets to see
    // a relative one.
    const auto relative = juce::File::createFileWithoutCheckingPath ("lame_probe.so");

    struct Case
    {
        const char* name;
        juce::File library, source;
        const char* mode;
        const char* calls;
    };

    // The last column tells how far each case gets. Empty means refused before the library was
    // asked for a stream. "init, close" means a stream was opened but came with an unusable size
    // and had to be given back. "init" alone means there was no stream to close.
    const Case cases[] = {
        { "library missing", temp.file ("lame_enc.so"), source, "", "" },
        { "library path relative", relative, source, "", "" },
        { "library path a folder", folder, source, "", "" },
        { "library path a pipe", fifo, source, "", "" },
        { "library not a library", text, source, "", "" },
        { "library without beWriteInfoTag", noTag, source, "", "" },
        { "source missing", probe, temp.file ("missing.wav"), "", "" },
        { "source not a WAV file", probe, text, "", "" },
        { "stream not opened", probe, source, "initError", "init" },
        { "chunk size 0", probe, source, "zeroChunk", "init, close" },
        { "buffer size 0", probe, source, "zeroBuffer", "init, close" },
        { "null stream handle", probe, source, "nullHandle", "init" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // These cases fail in prepare, so unlike a conversion that breaks off later they must
        // leave the older file whole.
        destination.replaceWithText ("keep me");
        const auto outcome = convert (c.source, c.mode, 0, true, 2, c.library);
        EXPECT_FALSE (outcome.prepared);
        EXPECT_EQ (calls(), c.calls);
        EXPECT_EQ (destination.loadFileAsString(), "keep me");
        EXPECT_FALSE (LameEncoder::isLoaded());
        EXPECT_FALSE (isResident (noTag)) << "a refused library is unloaded";
    }

    // The probe's absolute path passes, so the refusals above do not come from a check that turns
    // everything down.
    EXPECT_TRUE (LameEncoder::isUsableLibraryPath (probe.getFullPathName()));
}

//==============================================================================
namespace
{
    class LameRealConversion : public ::testing::Test
    {
    protected:
        TempFolder temp;
        const juce::File library = binaryBeside ("lame_enc.so");
    };

    /** The frames of the source rounded up to whole chunks of the library (1152 frames). */
    int paddedLength (int frames)
    {
        // The integer division has to come before the multiplication: 100000 frames give 101151 /
        // 1152 = 87 chunks, or 100224 frames. A whole multiple stays as it is, and 0 stays 0.
        return (frames + 1151) / 1152 * 1152;
    }

    // Measures the whole buffer, including the silence that fills the last chunk. A tone of 30000
    // frames padded to 31104 therefore reads about 0.347 and not the 0.354 of a sine with
    // amplitude 0.5, which is why the expected level is scaled by the root of that ratio.
    float rms (const juce::AudioBuffer<float>& b, int channel)
    {
        return b.getRMSLevel (channel, 0, b.getNumSamples());
    }
}

TEST_F (LameRealConversion, Mp3FilesDecodeToTheSourceLength)
{
    struct Case
    {
        const char* name;
        int channels, rate, bits, frames;
        bool vbr;
        int quality;
        int decodedFrames, bitrate; // bitrate 0: variable
    };

    // Padding is done at the source rate and resampling to 44.1 kHz comes on top. 50000 frames at
    // 22050 Hz become 50688 and then double to 101376. At 48 kHz the factor is 147 / 160, so 96000
    // frames become 96768 and then 88905.
    const Case cases[] = {
        { "VBR 2, 44.1 kHz stereo", 2, 44100, 16, 100000, true, 2, paddedLength (100000), 0 },
        { "VBR 0", 2, 44100, 16, 60000, true, 10, paddedLength (60000), 0 },
        { "CBR 320", 2, 44100, 16, 100000, false, 320, paddedLength (100000), 320 },
        { "CBR with no listed rate takes 128", 2, 44100, 16, 30000, false, 0, paddedLength (30000), 128 },
        { "mono source", 1, 44100, 16, 50000, true, 2, paddedLength (50000), 0 },
        { "22050 Hz source, resampled", 2, 22050, 16, 50000, false, 192, paddedLength (50000) * 2, 192 },
        { "48 kHz 24-bit source, resampled", 2, 48000, 24, 96000, true, 2, paddedLength (96000) * 147 / 160, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = temp.file ("source.wav");
        const auto tone = makeTone (c.channels, c.frames, 440.0, c.rate, 0.5f);
        ASSERT_TRUE (writeWav (source, tone, c.rate, c.bits));
        const auto mp3 = temp.file ("result.mp3");
        mp3.replaceWithText ("an older file of this name"); // replaced, not appended to

        TestProgress progress;
        const auto outcome = convertFile (library, source, mp3, c.vbr, c.quality, progress);
        ASSERT_TRUE (outcome.result);

        // Starts at -1, so the 0 expected below must have been set by readFrames and means that no
        // bytes follow the last frame.
        juce::int64 trailing = -1;
        const auto frames = readFrames (mp3, &trailing);
        ASSERT_FALSE (frames.empty()) << "the file starts with a frame";
        EXPECT_EQ (trailing, 0);
        // The info frame is marked "Xing" for a variable bitrate and "Info" for a constant one.
        EXPECT_TRUE (firstFrameText (mp3).contains (c.bitrate == 0 ? "Xing" : "Info"));
        EXPECT_TRUE (firstFrameText (mp3).contains ("LAME"));

        double decodedRate = 0;
        const auto decoded = decodeWithLame (mp3, &decodedRate);
        ASSERT_EQ (decoded.getNumChannels(), 2);
        EXPECT_EQ (decodedRate, 44100.0);
        // Without resampling the length must match exactly; with it, two samples are allowed for
        // rounding.
        EXPECT_NEAR (decoded.getNumSamples(), c.decodedFrames, c.rate == 44100 ? 0 : 2);
        EXPECT_NEAR (playedSeconds (mp3), c.decodedFrames / 44100.0, 1152 / 44100.0);

        if (c.bitrate != 0)
        {
            // The table holds kilobits and ffprobe prints bits, so 320 is compared with "320000".
            EXPECT_EQ (ffprobeValue (mp3, "stream=bit_rate"), juce::String (c.bitrate * 1000));
        }

        // The tone comes back at its level on both sides; a mono source gives equal sides.
        EXPECT_NEAR (rms (decoded, 0), 0.5f / std::sqrt (2.0f) * std::sqrt (c.frames / (float) paddedLength (c.frames)),
                     0.03f);
        EXPECT_NEAR (rms (decoded, 1), rms (decoded, 0), 0.01f);

        if (c.channels == 1)
        {
            // Equal levels alone would not show that both sides carry the same signal, so the
            // largest difference between single samples is checked too.
            float worst = 0;

            for (int i = 0; i < decoded.getNumSamples(); ++i)
                worst = juce::jmax (worst, std::abs (decoded.getSample (0, i) - decoded.getSample (1, i)));

            EXPECT_LT (worst, 1.0e-3f);
        }
    }
}

TEST_F (LameRealConversion, CancelRemovesThePartialFileAndTheNextConversionWorks)
{
    const auto source = temp.file ("source.wav");
    ASSERT_TRUE (writeWav (source, makeTone (2, 44100 * 3, 440.0, 44100.0), 44100.0));
    const auto mp3 = temp.file ("partial.mp3");

    TestProgress cancelled (40);
    const auto outcome = convertFile (library, source, mp3, true, 2, cancelled);
    EXPECT_TRUE (outcome.prepared);
    EXPECT_FALSE (outcome.result);
    EXPECT_FALSE (LameEncoder::isLoaded());
    EXPECT_FALSE (mp3.existsAsFile()) << "the frames written before Cancel go with it";

    TestProgress progress;
    EXPECT_TRUE (convertFile (library, source, mp3, true, 2, progress).result);
    EXPECT_EQ (decodeWithLame (mp3).getNumSamples(), paddedLength (44100 * 3));
}

TEST_F (LameRealConversion, AShortFinalWriteFailsAndLeavesNoMp3)
{
    // The last MP3 bytes wait in the stream's buffer until the file is closed; a file-size limit just below the
    // whole file cuts that final write short. No info frame goes into such a file: it fails and is deleted.
    const auto source = temp.file ("source.wav");
    ASSERT_TRUE (writeWav (source, makeTone (2, 44100 * 2, 440.0, 44100.0), 44100.0));
    const auto mp3 = temp.file ("result.mp3");
    // A complete run comes first, because the limits below are worked out from its size.
    TestProgress whole;
    ASSERT_TRUE (convertFile (library, source, mp3, true, 2, whole).result);
    const auto size = mp3.getSize();
    ASSERT_GT (size, 1000);

    for (const juce::int64 limit : { size - 1, size - 200 })
    {
        SCOPED_TRACE (limit);
        TestProgress progress;
        // Starts as true, so the check below passes only if the conversion itself reported a
        // failure.
        bool converted = true;

        {
            // The limit ends with this scope, so it cannot disturb the checks or the next round.
            const FileSizeLimit fileSizeLimit (limit);
            converted = convertFile (library, source, mp3, true, 2, progress).result;
        }

        EXPECT_FALSE (converted);
        // The complete file from the earlier run had the same name, so it must be gone as well.
        EXPECT_FALSE (mp3.exists());
        EXPECT_FALSE (LameEncoder::isLoaded());
    }
}

TEST_F (LameRealConversion, EmptySourceFailsWithoutAnMp3)
{
    // A source without frames holds no audio: it is refused like a broken one.
    const auto source = temp.file ("empty.wav");
    // A buffer of two channels and no samples gives a WAV file that has a header but no frames.
    ASSERT_TRUE (writeWav (source, juce::AudioBuffer<float> (2, 0), 44100.0));
    const auto mp3 = temp.file ("empty.mp3");
    TestProgress progress;
    EXPECT_FALSE (convertFile (library, source, mp3, true, 2, progress).result);
    EXPECT_FALSE (mp3.exists());
}

TEST_F (LameRealConversion, EveryBrokenSourceIsRefusedAndTheStaleFileStays)
{
    for (const auto& bad : makeBadAudioCorpus (temp.folder))
    {
        SCOPED_TRACE (bad.name);
        // The source's bytes are kept for comparison, since a refusal must not change the broken
        // file either.
        const auto before = contentOf (bad.file);
        const auto mp3 = temp.file ("out.mp3");
        ASSERT_TRUE (mp3.replaceWithText ("stale"));
        const auto started = juce::Time::getMillisecondCounter();

        TestProgress progress;
        EXPECT_FALSE (convertFile (library, bad.file, mp3, true, 2, progress).result);

        // A broken header must not lead to a long read or a hang. The unsigned subtraction stays
        // right even if the millisecond counter wraps round in between.
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        EXPECT_TRUE (contentOf (bad.file) == before);
        // A refused source never gets as far as opening the destination, so the older file keeps
        // its text.
        EXPECT_EQ (mp3.loadFileAsString(), "stale");
        EXPECT_FALSE (LameEncoder::isLoaded());
    }
}
