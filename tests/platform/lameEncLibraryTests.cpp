// lame_enc.so on its own: loaded with dlopen, driven through its five entry points with records built byte by
// byte from the record's offsets, its MP3 output checked with the real tools.

#include "support/TestSupport.h"
#include "platform/lameMp3Frames.h"
#include "platform/lame_enc/LameEncInterface.h"

#include <dlfcn.h>
#include <malloc.h>
#include <random>

using namespace testing_support;
using namespace lame_testing;

namespace
{
    /** The library opened with dlopen and its entry points. */
    struct Library
    {
        // A failed dlopen or dlsym is not reported here: the pointers keep their null
        // initialisers, and complete() tells callers about it. RTLD_NOW resolves the library's
        // symbols at load, so an unresolved one fails here and not in the middle of an encoding.
        Library()
        {
            handle = dlopen (binaryBeside ("lame_enc.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

            if (handle != nullptr)
            {
                init = (BeInitStreamFunction) dlsym (handle, "beInitStream");
                encode = (BeEncodeChunkFunction) dlsym (handle, "beEncodeChunk");
                deinit = (BeDeinitStreamFunction) dlsym (handle, "beDeinitStream");
                close = (BeCloseStreamFunction) dlsym (handle, "beCloseStream");
                writeInfoTag = (BeWriteInfoTagFunction) dlsym (handle, "beWriteInfoTag");
            }
        }

        // Gives back this object's reference to the library. The unload test relies on that being
        // the last one, so that leaving the scope really unloads lame_enc.so.
        ~Library()
        {
            if (handle != nullptr)
                dlclose (handle);
        }

        // One missing symbol is enough for false, and so is a failed load, since it leaves all
        // five pointers null.
        bool complete() const { return init && encode && deinit && close && writeInfoTag; }

        void* handle = nullptr;
        BeInitStreamFunction init = nullptr;
        BeEncodeChunkFunction encode = nullptr;
        BeDeinitStreamFunction deinit = nullptr;
        BeCloseStreamFunction close = nullptr;
        BeWriteInfoTagFunction writeInfoTag = nullptr;
    };

    /** A record written byte by byte at the fields' offsets, little-endian, independently of the struct. */
    struct Record
    {
        // Stores the low byte first whatever the host's byte order: set (sampleRate, 44100), with
        // 44100 = 0xAC44, puts 44 AC 00 00 into bytes 12 to 15. The offset may be at most 327, so
        // that four bytes still fit into the 331. Returning the record lets calls be chained.
        Record& set (int offset, juce::uint32 value)
        {
            for (int i = 0; i < 4; ++i)
                bytes[(size_t) (offset + i)] = (juce::uint8) (value >> (8 * i));

            return *this;
        }

        // Copies raw bytes over the struct, so a field that sits at another offset in BE_CONFIG
        // than in the enum below receives the wrong value and the tests notice. BE_CONFIG must not
        // be larger than the 331 bytes held here.
        BE_CONFIG config() const
        {
            BE_CONFIG c;
            std::memcpy (&c, bytes.data(), sizeof (c));
            return c;
        }

        // Zeroed at the start, so the fields no test sets, such as bytes 28 to 31, reach the
        // library as 0.
        std::array<juce::uint8, 331> bytes {};
    };

    // Byte offsets of the four-byte fields the tests write. The enum is unscoped so that its names
    // convert to the int that Record::set takes. The numbers are kept apart from BE_CONFIG on
    // purpose: deriving them with offsetof would make the layout check itself.
    enum Offset
    {
        config = 0,
        version = 4,
        size = 8,
        sampleRate = 12,
        reSampleRate = 16,
        mode = 20,
        bitrate = 24,
        preset = 32,
        original = 60,
        vbrHeader = 64,
        enableVbr = 68,
        vbrQuality = 72,
        noRes = 84
    };

    /** The record the program fills, for a source rate and the user's choice. */
    Record programRecord (juce::uint32 rate, bool vbr, juce::uint32 quality)
    {
        // The meaning of quality depends on vbr: a bit rate in kbit/s for constant rate, a level
        // from 1 to 10 for variable rate. Tests that need another value call set() again on the
        // result, and the later write wins.
        Record r;
        r.set (config, 256).set (version, 1).set (size, 331).set (sampleRate, rate).set (reSampleRate, 44100);
        // A variable-rate record still carries 192 as its bit rate; the VBR test below checks that
        // this is neither a floor nor a ceiling.
        r.set (mode, 1).set (bitrate, vbr ? 192 : quality).set (preset, 4).set (original, 1).set (vbrHeader, 1);
        // The remainder turns level 10 into 0, the best VBR quality, and leaves 1 to 9 as they
        // are.
        r.set (enableVbr, vbr ? 1 : 0).set (vbrQuality, vbr ? quality % 10 : 0).set (noRes, 1);
        return r;
    }

    /** A test signal with something for the encoder to do: two tones and some noise, quiet in its second half. */
    std::vector<juce::int16> programme (int numFrames, int channels, unsigned seed = 1)
    {
        // Interleaved: the value for frame i and channel c is at i * channels + c.
        std::vector<juce::int16> values ((size_t) (numFrames * channels));
        // A fixed seed makes two calls with the same arguments return the same values, so a
        // failure can be repeated.
        std::minstd_rand random (seed);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

        for (int i = 0; i < numFrames; ++i)
        {
            const float level = i < numFrames / 2 ? 0.5f : 0.02f;

            for (int c = 0; c < channels; ++c)
            {
                // The weights 0.5, 0.3 and 0.2 add up to 1 and level is at most 0.5, so x stays
                // within -0.5 to 0.5 and the conversion to 16 bits cannot overflow. The factor c +
                // 1 doubles the first tone's frequency in the second channel, so that the two
                // channels differ.
                const float x = level
                                * (0.5f * std::sin (0.06f * (float) i * (float) (c + 1))
                                   + 0.3f * std::sin (0.31f * (float) i) + 0.2f * noise (random));
                values[(size_t) (i * channels + c)] = (juce::int16) juce::roundToInt (x * 32767.0f);
            }
        }

        return values;
    }

    /** The outcome of one encoding. */
    struct Encoded
    {
        // When the library refuses the record, worstResult stays 0 because nothing else was
        // called; it means something only together with initResult.
        juce::uint32 initResult = 99, worstResult = 0;
        juce::uint32 framesPerChunk = 0, bufferSize = 0, largestOutput = 0;
    };

    /** Encodes the values (in chunks of the library's size, the last one short) into the file, then flushes and
        ends the stream with beWriteInfoTag or beCloseStream. A prefix is written before the first MP3 bytes. */
    Encoded encodeFile (Library& lib, const Record& record, const std::vector<juce::int16>& values, int channels,
                        const juce::File& file, bool writeTag = true, const juce::MemoryBlock& prefix = {})
    {
        Encoded e;
        auto c = record.config();
        LameEncStream stream = 0;
        // The library answers with its chunk length in sample frames and with the output space one
        // call may need; the loop and the buffer below are sized from these.
        e.initResult = lib.init (&c, &e.framesPerChunk, &e.bufferSize, &stream);

        if (e.initResult != lameEncOk)
            return e;

        std::vector<juce::uint8> buffer (e.bufferSize);
        juce::MemoryOutputStream mp3;
        mp3.write (prefix.getData(), prefix.getSize());
        // encode counts single 16-bit values over all channels, so the chunk length in frames is
        // multiplied by the channel count.
        const size_t chunkValues = e.framesPerChunk * (size_t) channels;

        // Keeps the highest result code of the run, so one failing call is still visible at the
        // end. Each call starts with bytes at 0, so a failing call that leaves it alone adds
        // nothing to the output.
        auto keep = [&] (juce::uint32 result, juce::uint32 bytes)
        {
            e.worstResult = juce::jmax (e.worstResult, result);
            e.largestOutput = juce::jmax (e.largestOutput, bytes);
            mp3.write (buffer.data(), bytes);
        };

        for (size_t start = 0; start < values.size(); start += chunkValues)
        {
            // Full chunks until fewer values are left, then the remainder. With no values at all
            // the loop is skipped and the stream is just flushed.
            const auto count = (juce::uint32) juce::jmin (chunkValues, values.size() - start);
            juce::uint32 bytes = 0;
            const auto result = lib.encode (stream, count, values.data() + start, buffer.data(), &bytes);
            keep (result, bytes);
        }

        // The flush hands out what the encoder still holds back. It goes through keep() like a
        // chunk, so it counts towards largestOutput and has to fit the same buffer.
        juce::uint32 bytes = 0;
        const auto result = lib.deinit (stream, buffer.data(), &bytes);
        keep (result, bytes);
        // The file must be complete on disk before the tag call, which gets a path and fills in
        // the tag frame there; with no file at that path the call is refused.
        file.replaceWithData (mp3.getData(), mp3.getDataSize());

        // Both calls end the stream, so after a successful init no handle stays open when this
        // returns.
        e.worstResult =
            juce::jmax (e.worstResult,
                        writeTag ? lib.writeInfoTag (stream, file.getFullPathName().toRawUTF8()) : lib.close (stream));
        return e;
    }

    // Starts above 320, the highest rate in the frame tables, so the first audio frame replaces
    // it. With fewer than two frames the result is 1000.
    int minBitrate (const std::vector<Mp3Frame>& frames)
    {
        int rate = 1000;

        for (size_t i = 1; i < frames.size(); ++i) // the first frame is the Xing/LAME frame
            rate = juce::jmin (rate, frames[i].bitrateKbps);

        return rate;
    }

    // Counterpart of minBitrate, skipping the tag frame in the same way; 0 when there are fewer
    // than two frames.
    int maxBitrate (const std::vector<Mp3Frame>& frames)
    {
        int rate = 0;

        for (size_t i = 1; i < frames.size(); ++i)
            rate = juce::jmax (rate, frames[i].bitrateKbps);

        return rate;
    }

    class LameEncLibrary : public ::testing::Test
    {
    protected:
        // A fatal failure in SetUp keeps GoogleTest from running the test body, which would
        // otherwise call through null pointers.
        void SetUp() override { ASSERT_TRUE (lib.complete()) << dlerror(); }

        Library lib;
        TempFolder temp;
    };
}

//==============================================================================
TEST (LameEncLibraryFile, ExportsTheFiveEntryPointsAndNothingElse)
{
    // The third column of nm's output is the symbol name. Sorting makes the comparison independent
    // of the symbol table's order, and any further exported symbol makes the joined string differ.
    juce::String symbols;
    ASSERT_EQ (
        runCommand ("nm -D --defined-only " + quoted (binaryBeside ("lame_enc.so")) + " | awk '{print $3}' | sort",
                    &symbols),
        0);
    EXPECT_EQ (juce::StringArray::fromLines (symbols.trim()).joinIntoString (" "),
               "beCloseStream beDeinitStream beEncodeChunk beInitStream beWriteInfoTag");
}

TEST_F (LameEncLibrary, ConstantBitRatesAndModesShowInEveryFrame)
{
    // The record and channels are the input; bitrate, sampleRate and channelMode are what the
    // frame headers must show, in the header's own coding (0 stereo, 1 joint stereo, 3 mono).
    struct Case
    {
        const char* name;
        Record record;
        int channels;
        int bitrate, sampleRate, channelMode;
    };

    // Two expectations differ from their record: a bit rate of 0 comes out as 128, and a
    // resampling rate of 0 keeps the source's 22050 Hz.
    const Case cases[] = {
        { "CBR 320", programRecord (44100, false, 320), 2, 320, 44100, 1 },
        { "CBR 128", programRecord (44100, false, 128), 2, 128, 44100, 1 },
        { "CBR 0 takes the encoder's default", programRecord (44100, false, 0), 2, 128, 44100, 1 },
        { "22050 Hz source resampled", programRecord (22050, false, 192), 2, 192, 44100, 1 },
        { "48000 Hz source resampled", programRecord (48000, false, 256), 2, 256, 44100, 1 },
        { "no resampling asked", programRecord (22050, false, 64).set (reSampleRate, 0), 2, 64, 22050, 1 },
        { "stereo", programRecord (44100, false, 192).set (mode, 0), 2, 192, 44100, 0 },
        { "mono input", programRecord (44100, false, 96).set (mode, 3), 1, 96, 44100, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.file ("cbr.mp3");
        // As many frames as the source rate has samples per second, so each case encodes one
        // second whatever its rate.
        const auto frames = c.record.config().dwSampleRate;
        const auto e = encodeFile (lib, c.record, programme ((int) frames, c.channels), c.channels, file);
        ASSERT_EQ (e.initResult, lameEncOk);
        ASSERT_EQ (e.worstResult, lameEncOk);

        juce::int64 trailing = -1;
        const auto mp3Frames = readFrames (file, &trailing);
        // One second makes about 38 frames, both at 44100 Hz with 1152 samples each and at 22050
        // Hz with 576. The bound stops the loop below from passing on an empty or nearly empty
        // list.
        ASSERT_GT (mp3Frames.size(), 10u);
        EXPECT_EQ (trailing, 0) << "the file is nothing but frames";

        // The tag frame is checked too, unlike in minBitrate and maxBitrate: at a constant rate it
        // has to match the audio frames.
        for (const auto& f : mp3Frames)
        {
            ASSERT_EQ (f.bitrateKbps, c.bitrate);
            ASSERT_EQ (f.sampleRate, c.sampleRate);
            ASSERT_EQ (f.channelMode, c.channelMode);
        }

        EXPECT_EQ (ffprobeValue (file, "stream=bit_rate"), juce::String (c.bitrate * 1000));
        EXPECT_EQ (ffprobeValue (file, "stream=sample_rate"), juce::String (c.sampleRate));
        EXPECT_TRUE (firstFrameText (file).contains ("Info")) << "a constant-rate file's tag frame";

        double decodedRate = 0;
        const auto decoded = decodeWithLame (file, &decodedRate);
        EXPECT_EQ (decoded.getNumChannels(), c.channels);
        EXPECT_EQ (decodedRate, (double) c.sampleRate);
        // One second of input in any case; the resampler may shift the length by a sample.
        EXPECT_NEAR (decoded.getNumSamples(), c.sampleRate, 2);
    }
}

TEST_F (LameEncLibrary, VbrQualityAloneSetsTheRateAndThePresetChangesNothing)
{
    const int numFrames = 44100 * 2;
    const auto values = programme (numFrames, 2);

    // Uses EXPECT because GoogleTest's fatal ASSERT works only in functions returning void. Each
    // call overwrites the same file, so its bytes are loaded before the next encoding.
    auto encodeFrames = [&] (const Record& record, juce::MemoryBlock* bytes = nullptr)
    {
        const auto file = temp.file ("vbr.mp3");
        const auto e = encodeFile (lib, record, values, 2, file);
        EXPECT_EQ (e.initResult, lameEncOk);
        EXPECT_EQ (e.worstResult, lameEncOk);

        if (bytes != nullptr)
            file.loadFileAsData (*bytes);

        return readFrames (file);
    };

    // Level 10 is stored as VBR quality 0, so this is the best setting and 9 the worst.
    const auto best = encodeFrames (programRecord (44100, true, 10));
    const auto worst = encodeFrames (programRecord (44100, true, 9));

    // The record's 192 kbit/s is no minimum: the quiet half of the programme goes far below it at level 9.
    EXPECT_LT (minBitrate (worst), 128);
    EXPECT_LT (minBitrate (worst), minBitrate (best));
    // Frames above 192 show that the record's bit rate is no upper limit either.
    EXPECT_GT (maxBitrate (best), 192);
    EXPECT_NE (minBitrate (best), maxBitrate (best)) << "the rate varies from frame to frame";

    // The preset is accepted and changes nothing that the user chose.
    auto bytesOf = [&] (const Record& record)
    {
        juce::MemoryBlock bytes;
        encodeFrames (record, &bytes);
        return bytes;
    };

    // Reference outputs with programRecord's preset 4. Whole files are compared below, which works
    // because the input is the same and the encoder gives equal bytes for equal settings.
    const auto level9 = bytesOf (programRecord (44100, true, 9));
    const auto cbr = bytesOf (programRecord (44100, false, 160));

    for (juce::uint32 otherPreset : { 0u, 1u, 5u, 11u, 1000u })
    {
        SCOPED_TRACE (otherPreset);
        EXPECT_TRUE (level9 == bytesOf (programRecord (44100, true, 9).set (preset, otherPreset)));
        EXPECT_TRUE (cbr == bytesOf (programRecord (44100, false, 160).set (preset, otherPreset)));
    }
}

TEST_F (LameEncLibrary, InfoTagGivesAVbrFileItsTrueLength)
{
    const int numFrames = 100000; // not a multiple of the chunk size: the last chunk is short
    const auto values = programme (numFrames, 2, 7);
    const double seconds = numFrames / 44100.0;
    // An MPEG-1 layer III frame holds 1152 samples, here about 0.026 s; a played length further
    // off than that counts as wrong.
    const double oneFrame = 1152 / 44100.0;

    struct Case
    {
        const char* name;
        juce::MemoryBlock prefix;
    };

    juce::MemoryBlock id3;
    {
        // The inner scope matters: the stream trims the block to the bytes written when it is
        // destroyed, so id3 has its final 30 bytes only after the closing brace.
        juce::MemoryOutputStream tag (id3, false);
        // The last four bytes are the tag's size without its header, seven bits in each. Here that
        // is 20, so audioStart() gives 10 + 20 = 30.
        const juce::uint8 header[] = { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20 };
        tag.write (header, sizeof (header));
        tag.writeRepeatedByte (0, 20); // an empty tag body: 20 bytes of padding
    }

    // In the second case the tag call has to find the first MP3 frame at byte 30 instead of at the
    // start of the file.
    const Case cases[] = { { "MP3 data only", {} }, { "after an ID3v2 tag", id3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto tagged = temp.file ("tagged.mp3");
        ASSERT_EQ (encodeFile (lib, programRecord (44100, true, 2), values, 2, tagged, true, c.prefix).worstResult,
                   lameEncOk);

        const auto frames = readFrames (tagged);
        EXPECT_TRUE (firstFrameText (tagged).contains ("Xing"));
        EXPECT_TRUE (firstFrameText (tagged).contains ("LAME"));
        // One less than the frames found, because the tag does not count the frame it sits in.
        EXPECT_EQ (xingFrameCount (tagged), (int) frames.size() - 1) << "the tag counts the audio frames";
        EXPECT_NEAR (playedSeconds (tagged), seconds, oneFrame);
        EXPECT_EQ (decodeWithLame (tagged).getNumSamples(), numFrames) << "delay and padding are in the tag";
    }

    // Without the tag the placeholder frame says nothing: players guess the length.
    const auto untagged = temp.file ("untagged.mp3");
    ASSERT_EQ (encodeFile (lib, programRecord (44100, true, 2), values, 2, untagged, false).worstResult, lameEncOk);
    // 0 stands both for a first frame without a tag name and for a count that was left at zero.
    EXPECT_EQ (xingFrameCount (untagged), 0);
    EXPECT_GT (std::abs (playedSeconds (untagged) - seconds), oneFrame);
}

TEST_F (LameEncLibrary, OutputBufferHoldsAnyChunkAtAnyRate)
{
    // 8 source rates, 3 output rates, both rate modes and the reservoir on and off make 96
    // encodings, each of one second.
    for (juce::uint32 rate : { 8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u, 96000u })
        for (juce::uint32 resample : { 0u, 44100u, 48000u })
            for (bool vbr : { false, true })
                for (juce::uint32 reservoirOff : { 0u, 1u })
                {
                    SCOPED_TRACE (juce::String (rate) + " Hz to " + juce::String (resample)
                                  + (vbr ? " VBR 0" : " CBR 320") + (reservoirOff ? " no reservoir" : ""));
                    // The constant-rate record asks for 320 kbit/s even at low output rates, where
                    // the frame table ends at 160; init is expected to accept that as well.
                    auto record = programRecord (rate, vbr, vbr ? 10 : 320).set (reSampleRate, resample);
                    record.set (noRes, reservoirOff);

                    // Full-scale noise: the most bytes per chunk.
                    std::vector<juce::int16> noise ((size_t) rate * 2);
                    std::minstd_rand random (rate);

                    // The low 16 bits give 0 to 65535, and subtracting 32768 moves that to -32768
                    // to 32767, the whole 16-bit range without overflow.
                    for (auto& v : noise)
                        v = (juce::int16) ((int) (random() & 0xffff) - 32768);

                    const auto e = encodeFile (lib, record, noise, 2, temp.file ("noise.mp3"));
                    ASSERT_EQ (e.initResult, lameEncOk);
                    EXPECT_EQ (e.worstResult, lameEncOk);
                    // The largest output of any call, the flush included, against the size init
                    // promised.
                    EXPECT_LE (e.largestOutput, e.bufferSize);
                    EXPECT_GT (e.framesPerChunk, 0u);
                }
}

TEST_F (LameEncLibrary, RefusedRecordsAndArguments)
{
    struct Case
    {
        const char* name;
        Record record;
        juce::uint32 expected;
    };

    // Each refused record differs from an accepted kind in one field, so the result code can be
    // put down to that field. 0xffffffff has to be refused whether the library reads it as -1 or
    // as a huge unsigned number.
    const Case cases[] = {
        { "the program's record", programRecord (44100, true, 2), lameEncOk },
        { "not the LAME form", programRecord (44100, true, 2).set (config, 0), lameEncBadRecord },
        { "version 2", programRecord (44100, true, 2).set (version, 2), lameEncBadRecord },
        { "size 330", programRecord (44100, true, 2).set (size, 330), lameEncBadRecord },
        { "no sample rate", programRecord (0, true, 2), lameEncBadArgument },
        { "mode 4", programRecord (44100, true, 2).set (mode, 4), lameEncBadArgument },
        { "VBR quality 10", programRecord (44100, true, 2).set (vbrQuality, 10), lameEncBadArgument },
        { "VBR quality -1", programRecord (44100, true, 2).set (vbrQuality, 0xffffffff), lameEncBadArgument },
        { "1000 kbit/s", programRecord (44100, false, 1000), lameEncBadArgument },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto record = c.record.config();
        // Filled with a value other than 0, so the zeros expected after a refusal prove that init
        // wrote them.
        juce::uint32 frames = 77, bufferSize = 77;
        LameEncStream stream = 77;
        EXPECT_EQ (lib.init (&record, &frames, &bufferSize, &stream), c.expected);

        if (c.expected == lameEncOk)
        {
            EXPECT_NE (stream, 0u);
            // Closing straight after init, without a flush, is allowed.
            EXPECT_EQ (lib.close (stream), lameEncOk);
        }
        else
        {
            EXPECT_EQ (stream, 0u) << "a refused record opens no stream";
            EXPECT_EQ (frames, 0u);
            EXPECT_EQ (bufferSize, 0u);
        }
    }

    auto record = programRecord (44100, true, 2).config();
    juce::uint32 frames = 0, bufferSize = 0;
    LameEncStream stream = 0;
    EXPECT_EQ (lib.init (nullptr, &frames, &bufferSize, &stream), lameEncBadArgument);
    EXPECT_EQ (lib.init (&record, nullptr, &bufferSize, &stream), lameEncBadArgument);
    EXPECT_EQ (lib.init (&record, &frames, &bufferSize, nullptr), lameEncBadArgument);

    // Chunks the stream cannot take.
    ASSERT_EQ (lib.init (&record, &frames, &bufferSize, &stream), lameEncOk);
    // One stereo frame more than a chunk: the length is then the only thing wrong with the first
    // call below, as the count is still even.
    std::vector<juce::int16> values (frames * 2 + 2);
    std::vector<juce::uint8> out (bufferSize);
    juce::uint32 bytes = 0;
    EXPECT_EQ (lib.encode (stream, frames * 2 + 2, values.data(), out.data(), &bytes), lameEncBadArgument)
        << "too long";
    // Three values are one and a half stereo frames.
    EXPECT_EQ (lib.encode (stream, 3, values.data(), out.data(), &bytes), lameEncBadArgument) << "half a frame";
    EXPECT_EQ (lib.encode (stream, 2, nullptr, out.data(), &bytes), lameEncBadArgument);
    EXPECT_EQ (lib.encode (stream, 2, values.data(), nullptr, &bytes), lameEncBadArgument);
    EXPECT_EQ (lib.encode (stream, 2, values.data(), out.data(), nullptr), lameEncBadArgument);
    // An empty chunk is accepted, and the full one after it shows that the refused calls left the
    // stream usable.
    EXPECT_EQ (lib.encode (stream, 0, values.data(), out.data(), &bytes), lameEncOk);
    EXPECT_EQ (lib.encode (stream, frames * 2, values.data(), out.data(), &bytes), lameEncOk);

    // After the flush the stream takes no more audio, and the tag needs a file that holds the stream.
    EXPECT_EQ (lib.deinit (stream, out.data(), &bytes), lameEncOk);
    // deinit flushes but does not release the handle, so this is a bad argument and not a bad
    // stream; the handle goes with writeInfoTag or close.
    EXPECT_EQ (lib.encode (stream, 2, values.data(), out.data(), &bytes), lameEncBadArgument);
    EXPECT_EQ (lib.deinit (stream, out.data(), &bytes), lameEncOk);
    EXPECT_EQ (bytes, 0u) << "a second flush has nothing left";
    EXPECT_EQ (lib.writeInfoTag (stream, temp.file ("missing.mp3").getFullPathName().toRawUTF8()), lameEncBadArgument);
    EXPECT_EQ (lib.close (stream), lameEncBadStream) << "the tag call ended the stream whatever its result";

    // A tag before the flush is refused and ends the stream too.
    ASSERT_EQ (lib.init (&record, &frames, &bufferSize, &stream), lameEncOk);
    EXPECT_EQ (lib.writeInfoTag (stream, temp.file ("x.mp3").getFullPathName().toRawUTF8()), lameEncBadArgument);
    EXPECT_EQ (lib.close (stream), lameEncBadStream);
}

TEST_F (LameEncLibrary, UnknownHandlesAreRefused)
{
    auto record = programRecord (44100, true, 2).config();
    juce::uint32 frames = 0, bufferSize = 0;
    // One stream ended by close, one by the tag call, and one kept open as a control.
    LameEncStream closed = 0, tagged = 0, open = 0;
    ASSERT_EQ (lib.init (&record, &frames, &bufferSize, &closed), lameEncOk);
    ASSERT_EQ (lib.close (closed), lameEncOk);
    ASSERT_EQ (lib.init (&record, &frames, &bufferSize, &tagged), lameEncOk);
    ASSERT_EQ (lib.init (&record, &frames, &bufferSize, &open), lameEncOk);
    // This stream was opened after the first was closed, so a library that hands out freed handles
    // again would repeat the number here.
    EXPECT_NE (open, closed) << "handles are not reused";

    std::vector<juce::uint8> out (bufferSize);
    juce::uint32 bytes = 0;
    ASSERT_EQ (lib.deinit (tagged, out.data(), &bytes), lameEncOk);
    const auto file = temp.file ("t.mp3");
    // No audio was encoded; the flushed bytes alone give the tag call a file it accepts.
    file.replaceWithData (out.data(), bytes);
    ASSERT_EQ (lib.writeInfoTag (tagged, file.getFullPathName().toRawUTF8()), lameEncOk);

    std::vector<juce::int16> values (frames * 2);
    // Points into the string that file holds, so file must outlive the loop unchanged.
    const auto path = file.getFullPathName().toRawUTF8();

    // Zero, both ended handles, one that was not handed out, and the largest value. The other
    // arguments are valid, so the handle is the one reason to refuse.
    for (LameEncStream handle : { 0u, closed, tagged, open + 1000, 0xffffffffu })
    {
        SCOPED_TRACE (handle);
        EXPECT_EQ (lib.encode (handle, frames * 2, values.data(), out.data(), &bytes), lameEncBadStream);
        EXPECT_EQ (lib.deinit (handle, out.data(), &bytes), lameEncBadStream);
        EXPECT_EQ (lib.writeInfoTag (handle, path), lameEncBadStream);
        EXPECT_EQ (lib.close (handle), lameEncBadStream);
    }

    EXPECT_EQ (lib.encode (open, frames * 2, values.data(), out.data(), &bytes), lameEncOk) << "others are untouched";
    EXPECT_EQ (lib.close (open), lameEncOk);
}

TEST_F (LameEncLibrary, OpenStreamsAreLimitedAndFreedOnClose)
{
    auto record = programRecord (44100, false, 128).config();
    juce::uint32 frames = 0, bufferSize = 0;
    std::vector<LameEncStream> streams;

    for (;;)
    {
        LameEncStream stream = 0;
        const auto result = lib.init (&record, &frames, &bufferSize, &stream);

        if (result != lameEncOk)
        {
            EXPECT_EQ (result, lameEncNoFreeStream);
            EXPECT_EQ (stream, 0u);
            break;
        }

        streams.push_back (stream);
        // Ends the loop when the library sets no limit, before it uses up the memory.
        ASSERT_LT (streams.size(), 1000u) << "no limit";
    }

    EXPECT_GE (streams.size(), 8u);
    // Closing one stream must make room for exactly the init that follows; at the limit it would
    // be refused otherwise.
    ASSERT_EQ (lib.close (streams.back()), lameEncOk);
    streams.pop_back();

    LameEncStream another = 0;
    EXPECT_EQ (lib.init (&record, &frames, &bufferSize, &another), lameEncOk);
    streams.push_back (another);

    for (auto s : streams)
        EXPECT_EQ (lib.close (s), lameEncOk);
}

TEST (LameEncLibraryUnload, StreamsLeftOpenAreReleasedWithTheLibrary)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "counts the C library's heap, which the sanitizers replace";
#endif
    auto allocatedMegabytes = []
    {
        const auto info = mallinfo2();
        return (double) (info.uordblks + info.hblkhd) / 1048576.0;
    };

    const auto before = allocatedMegabytes();
    double heldWhileOpen = 0;

    for (int round = 0; round < 10; ++round)
    {
        Library lib;
        auto record = programRecord (44100, true, 2).config();
        juce::uint32 frames = 0, bufferSize = 0;

        for (LameEncStream stream = 0; lib.init (&record, &frames, &bufferSize, &stream) == lameEncOk;)
        {
            std::vector<juce::int16> values (frames * 2, 1000);
            std::vector<juce::uint8> out (bufferSize);
            juce::uint32 bytes = 0;
            lib.encode (stream, frames * 2, values.data(), out.data(), &bytes);
        }

        heldWhileOpen = juce::jmax (heldWhileOpen, allocatedMegabytes() - before);
    } // unloaded with every stream still open

    EXPECT_EQ (dlopen (binaryBeside ("lame_enc.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the library was unloaded";
    EXPECT_GT (heldWhileOpen, 5.0) << "the open streams' memory is measurable";
    EXPECT_LT (allocatedMegabytes() - before, 1.0) << "and given back with the library";
}
