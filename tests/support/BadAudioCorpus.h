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
} // namespace testing_support
