// What the checked opener decodes is what the file holds, or a refusal with its reason: FLAC streams built here
// (valid, uncommon and faulty ones) against the reference decoder (flac -d), Ogg Vorbis streams, and sources of
// more than two channels, mixed down to stereo for the engines that write two and kept by the filter run. A refused
// source leaves no file behind a conversion or a filter run.
#include "support/TestSupport.h"
#include "support/BadAudioCorpus.h"

#include "base/CheckedAudioInput.h"
#include "base/OggVorbisStreamReader.h"
#include "encoding/ConvertorWorker.h"
#include "encoding/FormatConvertor.h"
#include "processing/TrackFilters.h"

#include <algorithm>
#include <cmath>

using namespace testing_support;

namespace
{
    constexpr int blockSize = 1152, numBlocks = 40;
    // The last frame is a short one, as in most streams.
    constexpr int numFrames = numBlocks * blockSize - 100;
    const double half = std::sqrt (0.5);

    using Weights = std::pair<double, double>;

    /** The stereo weights of each channel in FLAC's channel orders (which are the WAV masks' orders): left and
        right whole, the centre and the surrounds at -3 dB, the LFE left out. */
    std::vector<Weights> weightsInWavOrder (int channels)
    {
        const Weights L { 1, 0 }, R { 0, 1 }, C { half, half }, LFE { 0, 0 }, SL { half, 0 }, SR { 0, half };

        switch (channels)
        {
            case 3:
                return { L, R, C };
            case 4:
                return { L, R, SL, SR };
            case 5:
                return { L, R, C, SL, SR };
            case 6:
                return { L, R, C, LFE, SL, SR };
            case 7:
                return { L, R, C, LFE, C, SL, SR }; // the back centre goes to both sides
            case 8:
                return { L, R, C, LFE, SL, SR, SL, SR };
            default:
                return { L, R };
        }
    }

    /** 16-bit stereo frames, interleaved, from 16-bit channels: more than two mixed with the weights, rounded and
        clipped; one channel on both sides. */
    std::vector<int> mixToStereo (const std::vector<std::vector<int>>& channels)
    {
        const auto numChannels = (int) channels.size();
        const auto weights = weightsInWavOrder (numChannels);
        std::vector<int> stereo;

        for (size_t i = 0; numChannels > 0 && i < channels[0].size(); ++i)
        {
            for (int side = 0; side < 2; ++side)
            {
                if (numChannels <= 2)
                {
                    stereo.push_back (channels[(size_t) juce::jmin (side, numChannels - 1)][i]);
                    continue;
                }

                double sum = 0.0;

                for (int c = 0; c < numChannels; ++c)
                    sum += (side == 0 ? weights[(size_t) c].first : weights[(size_t) c].second)
                           * (double) channels[(size_t) c][i];

                stereo.push_back ((int) juce::jlimit (-32768.0, 32767.0, std::round (sum)));
            }
        }

        return stereo;
    }

    /** The channels of a 16-bit WAV file, as JUCE's own reader reads them, mixed to stereo. */
    std::vector<int> wavStereo (const juce::File& wavFile)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (wavFile.createInputStream().release(), true));

        if (reader == nullptr)
            return {};

        const auto length = (int) reader->lengthInSamples;
        std::vector<std::vector<int>> channels (reader->numChannels, std::vector<int> ((size_t) length));
        std::vector<int*> pointers;

        for (auto& channel : channels)
            pointers.push_back (channel.data());

        reader->read (pointers.data(), (int) pointers.size(), 0, length, false);

        for (auto& channel : channels)
            for (auto& sample : channel)
                sample >>= 16;

        return mixToStereo (channels);
    }

    /** What the reference decoder makes of a 16-bit stream, as raw samples (its WAV output is malformed for a
        stream without STREAMINFO), mixed to stereo; false when it refuses the stream. */
    bool referenceStereo (const juce::File& flacFile, int numChannels, std::vector<int>& stereo)
    {
        const auto raw = flacFile.getSiblingFile ("reference.raw");
        raw.deleteFile();

        const auto decoded = runCommand ("flac -d -s -f --force-raw-format --endian=little --sign=signed -o "
                                         + raw.getFullPathName().quoted() + " " + flacFile.getFullPathName().quoted())
                             == 0;
        juce::MemoryBlock bytes;
        raw.loadFileAsData (bytes);
        raw.deleteFile();

        if (! decoded)
            return false;

        const auto* samples = static_cast<const juce::int16*> (bytes.getData());
        const auto frames = bytes.getSize() / 2 / (size_t) numChannels;
        std::vector<std::vector<int>> channels ((size_t) numChannels, std::vector<int> (frames));

        for (size_t i = 0; i < frames; ++i)
            for (size_t c = 0; c < (size_t) numChannels; ++c)
                channels[c][i] = juce::ByteOrder::swapIfBigEndian (samples[i * (size_t) numChannels + c]);

        stereo = mixToStereo (channels);
        return true;
    }

    /** Every frame the checked input gives, as 16-bit stereo frames (interleaved); false when a read failed. */
    bool readStereo (CheckedAudioInput& input, std::vector<int>& stereo)
    {
        auto& reader = *input.getReader();
        constexpr int chunk = 1000;
        std::vector<int> left (chunk), right (chunk);
        int* channels[] = { left.data(), right.data() };

        if (reader.numChannels != 2)
            return false;

        for (juce::int64 position = 0; position < reader.lengthInSamples; position += chunk)
        {
            const auto n = (int) juce::jmin ((juce::int64) chunk, reader.lengthInSamples - position);

            if (! reader.read (channels, 2, position, n, false) || input.readFailed())
                return false;

            for (int i = 0; i < n; ++i)
            {
                stereo.push_back (left[(size_t) i] >> 16);
                stereo.push_back (right[(size_t) i] >> 16);
            }
        }

        return true;
    }

    /** Where two sample lists first differ, for the failure message. */
    juce::String firstDifference (const std::vector<int>& a, const std::vector<int>& b)
    {
        if (a.size() != b.size())
            return juce::String ((int) a.size()) + " samples against " + juce::String ((int) b.size());

        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return "sample " + juce::String ((int) i) + ": " + juce::String (a[i]) + " against "
                       + juce::String (b[i]);

        return "none";
    }

    FlacStream encode (int channels = 2, int bits = 16, int rate = 44100, int block = blockSize)
    {
        return encodeFlac (makeTestSamples (channels, numFrames, bits), channels, bits, rate, block);
    }

    /** One stream with the frames from..to (the rest, by default) taken from another of the same length and block
        size. */
    FlacStream spliced (FlacStream first, const FlacStream& second, size_t from = numBlocks / 2, size_t to = numBlocks)
    {
        for (size_t i = from; i < juce::jmin (to, first.frames.size()); ++i)
            first.frames[i] = second.frames[i];

        return first;
    }

    /** A stream of 1152-sample frames, then 576-sample ones, numbered by their first samples: with the
        variable-blocksize flag, or without it as the first variable-blocksize streams were written (their
        STREAMINFO block sizes differing tells the decoder). */
    FlacStream variableBlockSizes (bool flagged)
    {
        auto stream = encode (2, 16, 44100, 1152);
        const auto small = encode (2, 16, 44100, 576);
        std::vector<juce::MemoryBlock> frames (stream.frames.begin(), stream.frames.begin() + 10);
        frames.insert (frames.end(), small.frames.begin() + 20, small.frames.end());
        juce::uint64 first = 0;

        for (auto& frame : frames)
        {
            const auto size = flacFrameBlockSize (frame);
            frame = renumberFlacFrame (frame, first, flagged);
            first += (juce::uint64) size;
        }

        stream.frames = frames;
        stream.setStreamInfo (576, 1152, (juce::int64) first);
        return stream;
    }

    int filesIn (const juce::File& folder)
    {
        return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    }

    /** Runs the local WAV decoder (the conversion every non-WAV track goes through) on its own, without a window. */
    bool decodeToWavFile (const juce::File& source, const juce::File& target)
    {
        WorkProgress quiet;
        return runFormatConversion (FormatConvertor::makeConversion (OutputFormat::wav, source, target), quiet);
    }
} // namespace

TEST (DecodedStreamTest, FlacStreamsDecodeAsTheReferenceDecoderDoesOrAreRefusedWithItsReason)
{
    TempFolder temp;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    struct Case
    {
        const char* name;
        std::function<FlacStream()> make;
        const char* refusal; // a word of the reason; none when the stream decodes
        int channels = 2;
    };

    const Case cases[] = {
        { "plain stereo", [] { return encode(); }, nullptr },
        { "damaged frame mid-stream",
          []
          {
              auto stream = encode();
              auto& frame = stream.frames[numBlocks / 2];
              static_cast<char*> (frame.getData())[frame.getSize() / 2] ^= 0x55;
              return stream;
          },
          "damaged" },
        { "bad metadata block",
          []
          {
              auto stream = encode();

              // The comment block's vendor string claims 1000 bytes, more than the block holds.
              for (auto& block : stream.blocks)
                  if (block.type == 4)
                      for (int i = 0; i < 4; ++i)
                          static_cast<juce::uint8*> (block.body.getData())[i] = (juce::uint8) (1000 >> (8 * i));

              return stream;
          },
          "metadata" },
        { "sample rate change against STREAMINFO", [] { return spliced (encode(), encode (2, 16, 48000)); },
          "sample rate changes" },
        { "sample rate change in a few frames mid-stream",
          [] { return spliced (encode(), encode (2, 16, 48000), numBlocks / 2, numBlocks / 2 + 3); },
          "sample rate changes" },
        { "channel count change against STREAMINFO", [] { return spliced (encode(), encode (1)); },
          "channel count changes" },
        { "sample width change against STREAMINFO", [] { return spliced (encode(), encode (2, 24)); },
          "sample width changes" },
        { "variable block size, sample numbers without the flag", [] { return variableBlockSizes (false); }, nullptr },
        { "variable block size, flagged", [] { return variableBlockSizes (true); }, nullptr },
        { "STREAMINFO not the first block",
          []
          {
              auto stream = encode();
              std::reverse (stream.blocks.begin(), stream.blocks.end());
              return stream;
          },
          nullptr },
        { "length not announced",
          []
          {
              auto stream = encode();
              stream.setStreamInfo (blockSize, blockSize, 0);
              return stream;
          },
          nullptr },
        { "no STREAMINFO",
          []
          {
              auto stream = encode();
              stream.blocks.erase (stream.blocks.begin());
              return stream;
          },
          nullptr },
        { "no metadata, the stream starts with its first frame",
          []
          {
              auto stream = encode();
              stream.blocks.clear();
              return stream;
          },
          nullptr },
        { "3 channels", [] { return encode (3); }, nullptr, 3 },
        { "4 channels", [] { return encode (4); }, nullptr, 4 },
        { "5 channels", [] { return encode (5); }, nullptr, 5 },
        { "6 channels", [] { return encode (6); }, nullptr, 6 },
        { "7 channels", [] { return encode (7); }, nullptr, 7 },
        { "8 channels", [] { return encode (8); }, nullptr, 8 },
    };

    int index = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = temp.file ("case" + juce::String (++index));
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("stream.flac");
        ASSERT_TRUE (c.make().writeTo (file));

        std::vector<int> expected;
        const bool referenceDecodes = referenceStereo (file, c.channels, expected);

        auto input = CheckedAudioInput::open (file, formats);
        std::vector<int> decoded;
        const bool read = input.isOpen() && readStereo (input, decoded);

        if (c.refusal == nullptr)
        {
            ASSERT_TRUE (referenceDecodes);
            ASSERT_TRUE (read) << input.getReason();
            EXPECT_TRUE (decoded == expected) << firstDifference (decoded, expected);
        }
        else
        {
            EXPECT_FALSE (referenceDecodes) << "the reference decoder refuses it too";
            EXPECT_FALSE (read);
            EXPECT_TRUE (input.getReason().contains (c.refusal)) << input.getReason();
        }

        input.close();

        // Through the WAV decoder: the same samples, or no file at all and the reason for the message.
        const auto target = folder.getChildFile ("decoded.wav");
        const bool converted = decodeToWavFile (file, target);

        if (c.refusal == nullptr)
        {
            ASSERT_TRUE (converted);
            const auto written = wavStereo (target);
            EXPECT_TRUE (written == decoded) << firstDifference (written, decoded);
        }
        else
        {
            EXPECT_FALSE (converted);
            EXPECT_EQ (filesIn (folder), 1) << "the source alone: no result, no partial file";
            EXPECT_TRUE (CheckedAudioInput::getLastFailureReason (file).contains (c.refusal));
        }
    }
}

TEST (DecodedStreamTest, OggVorbisDecoderErrorsAndChangingLinksAreRefusedWithTheirReason)
{
    TempFolder temp;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto writeOgg = [] (const juce::File& file, int channels, double rate, int frames)
    {
        juce::OggVorbisAudioFormat ogg;
        auto out = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            ogg.createWriterFor (out.get(), rate, (unsigned int) channels, 16, {}, 1));
        out.release();
        juce::AudioBuffer<float> buffer (channels, frames);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, 0.2f * (float) std::sin (0.01 * (c + 1) * i));

        return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    };

    // A page in the middle damaged: its checksum fails and the decoder finds a hole there.
    {
        const auto file = temp.file ("damaged.ogg");
        ASSERT_TRUE (writeOgg (file, 2, 44100.0, 5 * 44100));
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        auto* data = static_cast<char*> (bytes.getData());
        const char* signature = "OggS";
        const auto page =
            (size_t) (std::search (data + bytes.getSize() / 2, data + bytes.getSize(), signature, signature + 4)
                      - data);
        ASSERT_LT (page + 100, bytes.getSize());
        data[page + 80] ^= 0x55;
        file.replaceWithData (bytes.getData(), bytes.getSize());

        auto input = CheckedAudioInput::open (file, formats);
        ASSERT_TRUE (input.isOpen()) << input.getReason();
        juce::AudioBuffer<float> block (2, 4096);
        bool failed = false;

        for (juce::int64 p = 0; p < input.getReader()->lengthInSamples && ! failed; p += 4096)
            failed = ! input.getReader()->read (&block, 0, 4096, p, true, true) || input.readFailed();

        EXPECT_TRUE (failed);
        EXPECT_TRUE (input.getReason().contains ("damaged or missing")) << input.getReason();
        input.close();

        const auto folder = temp.file ("out");
        ASSERT_TRUE (folder.createDirectory());
        EXPECT_FALSE (decodeToWavFile (file, folder.getChildFile ("decoded.wav")));
        EXPECT_EQ (filesIn (folder), 0);
    }

    // Two links of different rates, one after the other: refused at once.
    {
        const auto first = temp.file ("first.ogg"), second = temp.file ("second.ogg"),
                   chained = temp.file ("chained.ogg");
        ASSERT_TRUE (writeOgg (first, 2, 44100.0, 44100));
        ASSERT_TRUE (writeOgg (second, 2, 48000.0, 48000));
        juce::MemoryBlock a, b;
        first.loadFileAsData (a);
        second.loadFileAsData (b);
        a.append (b.getData(), b.getSize());
        chained.replaceWithData (a.getData(), a.getSize());

        auto input = CheckedAudioInput::open (chained, formats);
        EXPECT_FALSE (input.isOpen());
        EXPECT_EQ (input.getProblem(), CheckedAudioInput::Problem::damaged);
        EXPECT_TRUE (input.getReason().contains ("links")) << input.getReason();
    }

    // Six channels in Vorbis's order (left, centre, right, back left, back right, LFE), mixed down. The encoder
    // is the oggenc tool: libvorbisenc keeps a little memory of every encoder of more than two channels.
    {
        const auto wav = temp.file ("six.wav"), file = temp.file ("six.ogg");
        juce::AudioBuffer<float> tones (6, 20000);

        for (int c = 0; c < 6; ++c)
            for (int i = 0; i < 20000; ++i)
                tones.setSample (c, i, 0.2f * (float) std::sin (0.01 * (c + 1) * i));

        ASSERT_TRUE (writeWav (wav, tones, 44100.0));
        ASSERT_EQ (
            runCommand ("oggenc -Q -o " + file.getFullPathName().quoted() + " " + wav.getFullPathName().quoted()), 0);

        OggVorbisStreamReader direct (file.createInputStream().release());
        juce::AudioBuffer<float> channels (6, 20000);
        ASSERT_TRUE (direct.read (&channels, 0, 20000, 0, true, true));

        auto input = CheckedAudioInput::open (file, formats);
        ASSERT_TRUE (input.isOpen()) << input.getReason();
        ASSERT_EQ (input.getReader()->numChannels, 2u);
        juce::AudioBuffer<float> stereo (2, 20000);
        ASSERT_TRUE (input.getReader()->read (&stereo, 0, 20000, 0, true, true));

        for (int i = 0; i < 20000; i += 7)
        {
            const auto* s = channels.getArrayOfReadPointers();
            const auto left = s[0][i] + half * s[1][i] + half * s[3][i];
            const auto right = s[2][i] + half * s[1][i] + half * s[4][i];
            ASSERT_NEAR (stereo.getSample (0, i), left, 1.0e-6) << i;
            ASSERT_NEAR (stereo.getSample (1, i), right, 1.0e-6) << i;
        }
    }
}

TEST (DecodedStreamTest, MoreThanTwoChannelsAreMixedDownForTheConvertersAndKeptByTheFilterRun)
{
    TempFolder temp;
    constexpr int frames = 3000;
    WorkProgress quiet;

    // A 16-bit WAV of the test samples with the layout's channel mask.
    const auto writeWav = [] (const juce::File& file, const juce::AudioChannelSet& layout)
    {
        const auto channels = layout.size();
        const auto samples = makeTestSamples (channels, frames, 16);
        juce::AudioBuffer<float> buffer (channels, frames);

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, (float) samples[(size_t) (i * channels + c)] / 32768.0f);

        juce::WavAudioFormat wav;
        auto out = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100.0, layout, 16, {}, 0));
        out.release();
        return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    };

    const auto channelsOf = [] (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        return reader != nullptr ? (int) reader->numChannels : 0;
    };

    // 5.1 with its mask, and three channels in a plain header without one (left, right, centre).
    const auto fiveOne = temp.file ("5.1.wav"), plain = temp.file ("three.wav");
    ASSERT_TRUE (writeWav (fiveOne, juce::AudioChannelSet::create5point1()));
    const auto plainBytes = makeWavBytes (1, 3, 44100, 16, 6 * frames, 6 * frames);
    ASSERT_TRUE (plain.replaceWithData (plainBytes.getData(), plainBytes.getSize()));

    for (const auto& [source, channels] : { std::pair<juce::File, int> { fiveOne, 6 }, { plain, 3 } })
    {
        SCOPED_TRACE (source.getFileName());
        const auto expected = wavStereo (source);
        ASSERT_EQ (expected.size(), (size_t) frames * 2);

        // The FLAC converter writes two channels: they hold the mix of all, as the reference decoder reads them.
        const auto flac = source.withFileExtension ("flac");
        ASSERT_TRUE (runFormatConversion (FormatConvertor::makeConversion (OutputFormat::flac, source, flac), quiet));
        std::vector<int> mixed;
        ASSERT_TRUE (referenceStereo (flac, 2, mixed));
        EXPECT_TRUE (mixed == expected) << firstDifference (mixed, expected);

        // The filter run keeps the track's format: every channel stays one of its own.
        const auto filtered = source.getSiblingFile ("filtered.wav");
        ASSERT_TRUE (TrackFilters().applyFiltersWithoutWindow (source, filtered, -1, -1, false));
        EXPECT_EQ (channelsOf (filtered), channels);
    }

    // Three channels under an extensible header whose mask names none of them: no layout to mix them by, so the
    // converter refuses them with that reason and leaves no file; the filter run keeps them as they are.
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (60 + 6 * frames);
        out.write ("WAVEfmt ", 8);
        out.writeInt (40);
        out.writeShort ((short) 0xfffe);
        out.writeShort (3);
        out.writeInt (44100);
        out.writeInt (44100 * 6);
        out.writeShort (6);
        out.writeShort (16);
        out.writeShort (22);
        out.writeShort (16);
        out.writeInt (0); // no channel mask
        const juce::uint8 pcm[] = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
        out.write (pcm, sizeof (pcm));
        out.write ("data", 4);
        out.writeInt (6 * frames);
        out.write (static_cast<const char*> (plainBytes.getData()) + 44, (size_t) (6 * frames));

        const auto folder = temp.file ("unmasked");
        ASSERT_TRUE (folder.createDirectory());
        const auto source = folder.getChildFile ("unmasked.wav");
        ASSERT_TRUE (source.replaceWithData (out.getData(), out.getDataSize()));

        EXPECT_FALSE (runFormatConversion (
            FormatConvertor::makeConversion (OutputFormat::flac, source, folder.getChildFile ("out.flac")), quiet));
        EXPECT_EQ (filesIn (folder), 1);
        EXPECT_TRUE (CheckedAudioInput::getLastFailureReason (source).contains ("no known layout"));

        ASSERT_TRUE (TrackFilters().applyFiltersWithoutWindow (source, temp.file ("kept.wav"), -1, -1, false));
        EXPECT_EQ (channelsOf (temp.file ("kept.wav")), 3);
    }

    // 1-bit samples: the filter run's message names why below its text, and no output is written.
    {
        const auto bytes = makeWavBytes (1, 1, 44100, 1, 2000, 2000);
        const auto source = temp.file ("onebit.wav"), output = temp.file ("filtered-onebit.wav");
        ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize()));

        ScriptedPrompts prompts;
        prompts.answer (0);
        EXPECT_FALSE (TrackFilters().applyFiltersWithoutWindow (source, output, -1, -1, false));
        EXPECT_FALSE (output.exists());

        ASSERT_EQ (prompts.records.size(), 1u);
        const auto lines = juce::StringArray::fromLines (prompts.records[0].text);
        ASSERT_EQ (lines.size(), 2);
        EXPECT_EQ (lines[0], "Error while opening input file");
        EXPECT_TRUE (lines[1].contains ("1-bit")) << lines[1];
    }
}
