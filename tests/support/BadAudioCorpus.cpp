/*
 * Builds a folder of unusual and damaged audio inputs, plus the good files some of them are cut
 * from. Header cases come from makeWavBytes, which writes whatever fields it is given, while the
 * truncated cases encode a good file, load its bytes, delete it and write back only the first
 * part. The file system cases are made with POSIX calls. contentOf reads a file back so that a
 * test can compare it before and after.
 */
#include "BadAudioCorpus.h"
#include "TestSupport.h"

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
} // namespace testing_support
