#include "BadAudioCorpus.h"
#include "TestSupport.h"

#include <FLAC/stream_encoder.h>
#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support
{
    juce::MemoryBlock makeWavBytes (int formatTag, int numChannels, int sampleRate, int bitsPerSample,
                                    juce::uint32 claimedDataBytes, int actualDataBytes)
    {
        juce::MemoryOutputStream out;
        // Integer division gives 0 for one 1-bit channel (1 * 1 / 8), so the block size is held at
        // 1 or more. One 12-bit channel also gives 1.
        const auto blockAlign = juce::jmax (1, numChannels * bitsPerSample / 8);

        out.write ("RIFF", 4);
        // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the
        // data chunk header, then the data. The sum is unsigned, so a claim of 0x7ffffff0 passes
        // the int range and the cast keeps its 32 bits.
        out.writeInt ((int) (36 + claimedDataBytes));
        out.write ("WAVE", 4);
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort ((short) formatTag);
        out.writeShort ((short) numChannels);
        out.writeInt (sampleRate);
        out.writeInt (sampleRate * blockAlign);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bitsPerSample);
        out.write ("data", 4);
        out.writeInt ((int) claimedDataBytes);

        for (int i = 0; i < actualDataBytes; ++i)
            out.writeByte ((char) (i % 7));

        return out.getMemoryBlock();
    }

    juce::File makeGoodWav (const juce::File& file, int numFrames)
    {
        writeWav (file, makeTone (2, numFrames, 440.0, 44100.0, 0.25f), 44100.0);
        return file;
    }

    juce::File makeGoodOgg (const juce::File& file, int numFrames)
    {
        // An output stream on an existing file would append to it, so the old file goes first.
        file.deleteFile();
        auto tone = makeTone (2, numFrames, 440.0, 44100.0, 0.25f);
        juce::OggVorbisAudioFormat ogg;

        if (auto out = file.createOutputStream())
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (out.get(), 44100.0, 2, 16, {}, 1));

            if (writer != nullptr)
            {
                // A writer owns the stream once it exists, so the unique_ptr has to let go here or
                // the stream would be deleted twice. When no writer was made, the stream stays
                // with out.
                out.release();
                writer->writeFromAudioSampleBuffer (tone, 0, numFrames);
            }
        }

        return file;
    }

    std::vector<BadInput> makeBadAudioCorpus (const juce::File& folder)
    {
        std::vector<BadInput> corpus;
        const auto add = [&] (const juce::String& name, const juce::File& file) { corpus.push_back ({ name, file }); };
        const auto writeBytes =
            [&] (const juce::String& name, const juce::String& fileName, const juce::MemoryBlock& bytes)
        {
            const auto file = folder.getChildFile (fileName);
            file.replaceWithData (bytes.getData(), bytes.getSize());
            add (name, file);
        };

        // Opening a FIFO for reading normally blocks until something opens it for writing, so code
        // that opens before checking the file type would hang.
        const auto fifo = folder.getChildFile ("fifo.wav");
        ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600);
        add ("FIFO", fifo);

        const auto directory = folder.getChildFile ("folder.wav");
        directory.createDirectory();
        add ("folder", directory);

        // The link gives the device a .wav name; reading /dev/zero never reaches an end.
        const auto device = folder.getChildFile ("device.wav");
        ::symlink ("/dev/zero", device.getFullPathName().toRawUTF8());
        add ("device", device);

        add ("missing file", folder.getChildFile ("missing.wav"));

        const auto empty = folder.getChildFile ("empty.wav");
        empty.create();
        add ("empty file", empty);

        // The claim is 2147483632 bytes, 16 short of 2 GiB, with only 4000 bytes behind it.
        writeBytes ("header claiming 2 GiB", "huge.wav", makeWavBytes (1, 2, 44100, 16, 0x7ffffff0u, 4000));

        // A good file cut in the middle: the header still claims all of its frames.
        {
            const auto whole = makeGoodWav (folder.getChildFile ("whole.wav"), 2000);
            juce::MemoryBlock bytes;
            whole.loadFileAsData (bytes);
            whole.deleteFile();
            // Shrinking a MemoryBlock keeps its leading bytes, so the header survives and only the
            // audio is lost.
            bytes.setSize (bytes.getSize() / 2);
            writeBytes ("WAV cut in the middle", "cut.wav", bytes);
        }

        // One frame takes 3000 * 2 = 6000 bytes, so the data is exactly one whole frame and only
        // the channel count is unusual.
        writeBytes ("3000-channel header", "channels.wav", makeWavBytes (1, 3000, 44100, 16, 6000, 6000));
        writeBytes ("1-bit WAV", "onebit.wav", makeWavBytes (1, 1, 44100, 1, 2000, 2000));
        writeBytes ("12-bit WAV", "twelvebit.wav", makeWavBytes (1, 1, 44100, 12, 2000, 2000));
        writeBytes ("float tag on 16-bit data", "float16.wav", makeWavBytes (3, 2, 44100, 16, 4000, 4000));
        // Sizes and fields agree here, 1000 frames of 4 bytes, which leaves the rate as the odd
        // value.
        writeBytes ("1000 Hz WAV", "slow.wav", makeWavBytes (1, 2, 1000, 16, 4000, 4000));

        {
            const auto whole = makeGoodOgg (folder.getChildFile ("whole.ogg"));
            juce::MemoryBlock bytes;
            whole.loadFileAsData (bytes);
            whole.deleteFile();
            bytes.setSize (bytes.getSize() * 3 / 5);
            writeBytes ("truncated Ogg", "cut.ogg", bytes);
        }

        {
            const auto whole = folder.getChildFile ("whole.flac");
            juce::FlacAudioFormat flac;

            if (auto out = whole.createOutputStream())
            {
                std::unique_ptr<juce::AudioFormatWriter> writer (
                    flac.createWriterFor (out.get(), 44100.0, 2, 16, {}, 0));

                if (writer != nullptr)
                {
                    out.release();
                    const auto tone = makeTone (2, 44100, 440.0, 44100.0, 0.25f);
                    writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
                }
            }

            // The writer was destroyed at the end of the block above, so the encoded file is
            // complete before it is loaded and cut to three fifths.
            juce::MemoryBlock bytes;
            whole.loadFileAsData (bytes);
            whole.deleteFile();
            bytes.setSize (bytes.getSize() * 3 / 5);
            writeBytes ("truncated FLAC", "cut.flac", bytes);
        }

        return corpus;
    }

    std::string contentOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        // lstat looks at a link itself and does not follow it, so the device link and the FIFO are
        // never opened. A missing file, an empty one and a special one all give an empty string.
        struct stat info;

        if (::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
            file.loadFileAsData (bytes);

        return bytes.isEmpty() ? std::string()
                               : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    //==============================================================================
    namespace
    {
        juce::uint8 crc8 (const juce::uint8* data, size_t size)
        {
            juce::uint8 crc = 0;

            for (size_t i = 0; i < size; ++i)
            {
                crc ^= data[i];

                for (int bit = 0; bit < 8; ++bit)
                    crc = (juce::uint8) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
            }

            return crc;
        }

        juce::uint16 crc16 (const juce::uint8* data, size_t size)
        {
            juce::uint16 crc = 0;

            for (size_t i = 0; i < size; ++i)
            {
                crc = (juce::uint16) (crc ^ (data[i] << 8));

                for (int bit = 0; bit < 8; ++bit)
                    crc = (juce::uint16) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
            }

            return crc;
        }

        /** A frame or sample number as FLAC codes it, like UTF-8 in up to seven bytes. */
        void appendCodedNumber (juce::MemoryOutputStream& out, juce::uint64 n)
        {
            if (n < 0x80)
            {
                out.writeByte ((char) n);
                return;
            }

            int extra = 1;

            while (extra < 6 && n >= ((juce::uint64) 1 << (5 * extra + 6)))
                ++extra;

            const int leadBits = extra == 6 ? 0 : 6 - extra;
            const auto lead = (juce::uint8) ((0xff00 >> (extra + 1)) & 0xff);
            out.writeByte ((char) (lead | (juce::uint8) ((n >> (6 * extra)) & ((1u << leadBits) - 1))));

            for (int i = extra - 1; i >= 0; --i)
                out.writeByte ((char) (0x80 | ((n >> (6 * i)) & 0x3f)));
        }

        /** Where the coded number ends and the header's CRC-8 stands. */
        void headerLayout (const juce::uint8* frame, size_t& numberEnd, size_t& crcAt)
        {
            const auto lead = frame[4];
            size_t extra = lead >= 0xfe   ? 6
                           : lead >= 0xfc ? 5
                           : lead >= 0xf8 ? 4
                           : lead >= 0xf0 ? 3
                           : lead >= 0xe0 ? 2
                           : lead >= 0xc0 ? 1
                                          : 0;
            numberEnd = 5 + extra;
            const int blockCode = frame[2] >> 4, rateCode = frame[2] & 15;
            crcAt = numberEnd
                    + (blockCode == 6   ? 1
                       : blockCode == 7 ? 2
                                        : 0)
                    + (rateCode == 12                       ? 1
                       : (rateCode == 13 || rateCode == 14) ? 2
                                                            : 0);
        }

        struct Encoding
        {
            FlacStream stream;
            juce::MemoryOutputStream head; // the signature and the metadata blocks the encoder wrote first
            juce::MemoryBlock finalStreamInfo; // STREAMINFO as the encoder finished it
            bool framesBegun = false;
        };

        FLAC__StreamEncoderWriteStatus collectWrite (const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                     size_t bytes, uint32_t samples, uint32_t, void* data)
        {
            auto& encoding = *static_cast<Encoding*> (data);

            // Each frame comes in one write; metadata in writes of no samples before the first frame.
            if (samples > 0 || encoding.framesBegun)
            {
                encoding.framesBegun = true;
                encoding.stream.frames.emplace_back (buffer, bytes);
            }
            else
            {
                encoding.head.write (buffer, bytes);
            }

            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        }

        void collectFinalStreamInfo (const FLAC__StreamEncoder*, const FLAC__StreamMetadata* metadata, void* data)
        {
            if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
                return;

            const auto& info = metadata->data.stream_info;
            juce::MemoryOutputStream out;
            out.writeShortBigEndian ((short) info.min_blocksize);
            out.writeShortBigEndian ((short) info.max_blocksize);

            for (auto size : { info.min_framesize, info.max_framesize })
                for (int shift = 16; shift >= 0; shift -= 8)
                    out.writeByte ((char) ((size >> shift) & 0xff));

            const auto packed = ((juce::uint64) info.sample_rate << 44) | ((juce::uint64) (info.channels - 1) << 41)
                                | ((juce::uint64) (info.bits_per_sample - 1) << 36)
                                | (info.total_samples & 0xfffffffffull);
            out.writeInt64BigEndian ((juce::int64) packed);
            out.write (info.md5sum, 16);
            static_cast<Encoding*> (data)->finalStreamInfo = out.getMemoryBlock();
        }
    } // namespace

    juce::MemoryBlock FlacStream::bytes() const
    {
        juce::MemoryOutputStream out;

        if (! blocks.empty())
            out.write ("fLaC", 4);

        for (size_t i = 0; i < blocks.size(); ++i)
        {
            const auto size = blocks[i].body.getSize();
            out.writeByte ((char) ((i + 1 == blocks.size() ? 0x80 : 0) | blocks[i].type));
            out.writeByte ((char) ((size >> 16) & 0xff));
            out.writeByte ((char) ((size >> 8) & 0xff));
            out.writeByte ((char) (size & 0xff));
            out << blocks[i].body;
        }

        for (const auto& frame : frames)
            out << frame;

        return out.getMemoryBlock();
    }

    bool FlacStream::writeTo (const juce::File& file) const
    {
        const auto data = bytes();
        return file.replaceWithData (data.getData(), data.getSize());
    }

    juce::MemoryBlock& FlacStream::streamInfo()
    {
        for (auto& block : blocks)
            if (block.type == 0)
                return block.body;

        blocks.insert (blocks.begin(), { 0, juce::MemoryBlock (34, true) });
        return blocks.front().body;
    }

    void FlacStream::setStreamInfo (int minBlockSize, int maxBlockSize, juce::int64 totalSamples)
    {
        auto* info = static_cast<juce::uint8*> (streamInfo().getData());
        info[0] = (juce::uint8) (minBlockSize >> 8);
        info[1] = (juce::uint8) minBlockSize;
        info[2] = (juce::uint8) (maxBlockSize >> 8);
        info[3] = (juce::uint8) maxBlockSize;
        info[13] = (juce::uint8) ((info[13] & 0xf0) | ((totalSamples >> 32) & 0x0f));

        for (int i = 0; i < 4; ++i)
            info[14 + i] = (juce::uint8) (totalSamples >> (24 - 8 * i));

        std::fill (info + 18, info + 34, (juce::uint8) 0);
    }

    std::vector<int> makeTestSamples (int numChannels, int numFrames, int bitsPerSample)
    {
        std::vector<int> samples ((size_t) (numChannels * numFrames));
        const auto quarter = std::ldexp (1.0, bitsPerSample - 3);

        for (int i = 0; i < numFrames; ++i)
            for (int c = 0; c < numChannels; ++c)
                samples[(size_t) (i * numChannels + c)] = (int) std::lround (
                    quarter * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * c) * i / 44100.0));

        return samples;
    }

    FlacStream encodeFlac (const std::vector<int>& interleaved, int numChannels, int bitsPerSample, int sampleRate,
                           int blockSize)
    {
        Encoding encoding;
        auto* encoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_channels (encoder, (uint32_t) numChannels);
        FLAC__stream_encoder_set_bits_per_sample (encoder, (uint32_t) bitsPerSample);
        FLAC__stream_encoder_set_sample_rate (encoder, (uint32_t) sampleRate);
        FLAC__stream_encoder_set_compression_level (encoder, 5); // before the block size, which it sets too
        FLAC__stream_encoder_set_blocksize (encoder, (uint32_t) blockSize);
        const auto frames = interleaved.size() / (size_t) numChannels;
        FLAC__stream_encoder_set_total_samples_estimate (encoder, frames);

        if (FLAC__stream_encoder_init_stream (encoder, collectWrite, nullptr, nullptr, collectFinalStreamInfo,
                                              &encoding)
            == FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        {
            FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), (uint32_t) frames);
            FLAC__stream_encoder_finish (encoder);
        }

        FLAC__stream_encoder_delete (encoder);

        // The metadata blocks as the encoder wrote them; STREAMINFO as it finished it.
        const auto head = encoding.head.getMemoryBlock();
        const auto* bytes = static_cast<const juce::uint8*> (head.getData());
        for (size_t p = 4; p + 4 <= head.getSize();)
        {
            const auto size = (size_t) (bytes[p + 1] << 16 | bytes[p + 2] << 8 | bytes[p + 3]);
            encoding.stream.blocks.push_back ({ bytes[p] & 0x7f, juce::MemoryBlock (bytes + p + 4, size) });
            const bool last = (bytes[p] & 0x80) != 0;
            p += 4 + size;

            if (last)
                break;
        }

        if (! encoding.finalStreamInfo.isEmpty())
            encoding.stream.streamInfo() = encoding.finalStreamInfo;

        return std::move (encoding.stream);
    }

    juce::MemoryBlock renumberFlacFrame (const juce::MemoryBlock& frame, juce::uint64 sampleNumber,
                                         bool variableBlockSizeFlag)
    {
        const auto* bytes = static_cast<const juce::uint8*> (frame.getData());
        size_t numberEnd = 0, crcAt = 0;
        headerLayout (bytes, numberEnd, crcAt);

        juce::MemoryOutputStream out;
        out.writeByte ((char) 0xff);
        out.writeByte ((char) (0xf8 | (variableBlockSizeFlag ? 1 : 0)));
        out.writeByte ((char) bytes[2]);
        out.writeByte ((char) bytes[3]);
        appendCodedNumber (out, sampleNumber);
        out.write (bytes + numberEnd, crcAt - numberEnd);
        out.writeByte ((char) crc8 (static_cast<const juce::uint8*> (out.getData()), out.getDataSize()));
        out.write (bytes + crcAt + 1, frame.getSize() - crcAt - 1 - 2);
        const auto crc = crc16 (static_cast<const juce::uint8*> (out.getData()), out.getDataSize());
        out.writeShortBigEndian ((short) crc);
        return out.getMemoryBlock();
    }

    int flacFrameBlockSize (const juce::MemoryBlock& frame)
    {
        const auto* bytes = static_cast<const juce::uint8*> (frame.getData());
        const int code = bytes[2] >> 4;
        size_t numberEnd = 0, crcAt = 0;
        headerLayout (bytes, numberEnd, crcAt);

        if (code == 1)
            return 192;

        if (code >= 2 && code <= 5)
            return 576 << (code - 2);

        if (code >= 8)
            return 256 << (code - 8);

        return (code == 6 ? bytes[numberEnd] : (bytes[numberEnd] << 8 | bytes[numberEnd + 1])) + 1;
    }
} // namespace testing_support
