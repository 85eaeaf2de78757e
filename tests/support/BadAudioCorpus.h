#pragma once

#include <JuceHeader.h>
#include <string>
#include <vector>

namespace testing_support
{
    /** The raw bytes of a PCM WAV file with the given fmt fields, a data chunk header that claims claimedDataBytes
        and actualDataBytes of a quiet ramp after it (so a header can claim more than the file holds).
        formatTag 1 is integer PCM, 3 IEEE float. */
    juce::MemoryBlock makeWavBytes (int formatTag, int numChannels, int sampleRate, int bitsPerSample,
                                    juce::uint32 claimedDataBytes, int actualDataBytes);

    /** One broken, strange or hostile input file, a few KB at most. */
    struct BadInput
    {
        juce::String name; // the case, as the tests print it
        juce::File file; // ends in .wav, or .ogg for the Ogg case
    };

    /** Builds, in the folder, the inputs that every engine that reads audio must refuse: a FIFO, a folder, a
        device (a symlink to /dev/zero), a missing file, an empty file, a header claiming 2 GiB, a WAV cut in the
        middle, a 3000-channel header, 1- and 12-bit WAVs, a float tag on 16-bit data, a 1000 Hz WAV, a
        truncated Ogg Vorbis file and a truncated FLAC file. */
    std::vector<BadInput> makeBadAudioCorpus (const juce::File& folder);

    /** A good 16-bit stereo 44100 Hz WAV file of the given length (a quiet tone), for the cases that need one. */
    juce::File makeGoodWav (const juce::File& file, int numFrames = 2000);
    /** A good Ogg Vorbis file of a short stereo tone. */
    juce::File makeGoodOgg (const juce::File& file, int numFrames = 44100);

    /** The bytes of a file, to show it was not changed (empty for what is no regular file). */
    std::string contentOf (const juce::File& file);

    //==============================================================================
    /** A FLAC stream taken apart into its metadata blocks and its frames, so that a test can damage, splice,
        renumber or reorder them and put the stream together again. */
    struct FlacStream
    {
        struct Block
        {
            int type; // 0 STREAMINFO, 1 PADDING, 3 SEEKTABLE, 4 VORBIS_COMMENT, ...
            juce::MemoryBlock body;
        };

        std::vector<Block> blocks; // in stream order
        std::vector<juce::MemoryBlock> frames;

        /** The signature and the blocks (the last one marked as last), when there are blocks, then the frames. */
        juce::MemoryBlock bytes() const;
        bool writeTo (const juce::File& file) const;

        /** The body of the STREAMINFO block, wherever it stands. */
        juce::MemoryBlock& streamInfo();

        /** Writes STREAMINFO's block sizes and length, and clears its MD5 signature (which a spliced stream no
            longer matches). A length of 0 is a length the stream does not announce. */
        void setStreamInfo (int minBlockSize, int maxBlockSize, juce::int64 totalSamples);
    };

    /** Test samples of the given width, interleaved: a different tone on each channel at a quarter of full scale,
        so that every channel can be told apart in a mix. */
    std::vector<int> makeTestSamples (int numChannels, int numFrames, int bitsPerSample);

    /** The samples encoded by libFLAC at a fixed block size, with the STREAMINFO the encoder finished (length,
        frame sizes, MD5) and the encoder's VORBIS_COMMENT block. */
    FlacStream encodeFlac (const std::vector<int>& interleaved, int numChannels, int bitsPerSample, int sampleRate,
                           int blockSize);

    /** The frame with its number written again as the given sample number, flagged as a frame of a
        variable-blocksize stream or not (streams of the old kind carry sample numbers without the flag), and both
        checksums made again. */
    juce::MemoryBlock renumberFlacFrame (const juce::MemoryBlock& frame, juce::uint64 sampleNumber,
                                         bool variableBlockSizeFlag);

    /** The block size a frame's header announces. */
    int flacFrameBlockSize (const juce::MemoryBlock& frame);
} // namespace testing_support
