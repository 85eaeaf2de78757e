#pragma once

#include <JuceHeader.h>
#include <vector>

/** A reader of more than two channels seen as a stereo reader: each output sample is the weighted sum of the
    source's channels, with the usual downmix weights (the left and right channels at full level, the centre and
    every surround channel at -3 dB, the low-frequency channels left out).

    Integer sources stay integers of their own width (the sum rounded to the nearest step of that width and
    clipped), so that a 16-bit source gives exactly round (L + 0.7071 C + 0.7071 Ls) in 16 bits; floating-point
    sources give the sum as floats. */
class StereoDownmixReader : public juce::AudioFormatReader
{
public:
    using ChannelType = juce::AudioChannelSet::ChannelType;

    /** How much of one source channel goes to each side. */
    struct Weights
    {
        double left = 0.0, right = 0.0;
    };

    /** The weights of each channel type; false for a type that has no place in a stereo mix (a discrete or an
        ambisonic channel). */
    static bool weightsFor (ChannelType type, Weights& weights);

    /** The source's channels in their order in the file, as its layout says. */
    static std::vector<ChannelType> channelOrderOf (juce::AudioFormatReader& source);

    /** Takes the source and the type of each of its channels (in the source's order); check canMix first. */
    StereoDownmixReader (std::unique_ptr<juce::AudioFormatReader> source, const std::vector<ChannelType>& order);

    /** True when every channel has a place in the mix. */
    static bool canMix (const std::vector<ChannelType>& order);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    juce::AudioFormatReader& getSource() noexcept { return *source; }

private:
    static constexpr int chunkFrames = 4096;

    std::unique_ptr<juce::AudioFormatReader> source;
    std::vector<Weights> weights;
    juce::HeapBlock<int> chunk; // one block of chunkFrames per source channel
    juce::HeapBlock<int*> chunkChannels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoDownmixReader)
};
