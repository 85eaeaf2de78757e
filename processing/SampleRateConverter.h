#pragma once

#include <JuceHeader.h>

struct soxr;

/** Band-limited sample-rate conversion of planar float channels, by libsoxr at its high quality (20-bit
    precision, linear phase): what goes in at one rate comes out at the other, time-aligned (the filter's own delay
    is taken out), fed and drained in pieces of any size. */
class SampleRateConverter
{
public:
    SampleRateConverter (double inputRate, double outputRate, int numChannels);
    ~SampleRateConverter();

    bool isValid() const noexcept { return converter != nullptr; }

    /** Takes up to numInput frames (the count taken goes to inputUsed) and writes up to maxOutput frames, returning
        how many it wrote; -1 on an error. A null input marks the end: what the converter holds is drained. */
    int process (const float* const* input, int numInput, int& inputUsed, float* const* output, int maxOutput);

    /** The frames that an input of this many frames comes out as. */
    static juce::int64 outputLength (juce::int64 inputFrames, double inputRate, double outputRate);

private:
    struct soxr* converter = nullptr;
    int numChannels = 0;
    juce::HeapBlock<const float*> inputPointers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleRateConverter)
};
