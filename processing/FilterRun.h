#pragma once

#include <JuceHeader.h>
#include <vector>

#include "DeclickerState.h"
#include "DenoiserState.h"
#include "base/SampleConversion.h"
#include "base/WorkProgress.h"

/** The work of one filter run over a whole-file sample buffer: the optional normaliser, then per channel the
    declicker and the denoiser on blocks of 256 frames, a gain of 0.8 and 16-bit precision, written block by block.
    It runs on whatever thread calls run(); the progress window is only a shell around it.
*/
class FilterRun
{
public:
    static constexpr int blockFrames = 256;
    static constexpr float outputGain = 0.8f;

    enum class Result
    {
        completed,
        cancelled,
        writeFailed
    };

    /** denoise and declick are 0..100, or -1 for a filter that is off. samples holds numFrames frames of
        numChannels interleaved floats; the writer is made for the same channel count. */
    FilterRun (bool normalize, int denoise, int declick, float* samples, int numChannels, juce::int64 numFrames,
               juce::AudioFormatWriter& writer);

    Result run (WorkProgress& progress);

    /** Copies the interleaved frames of one block; false when fewer than blockFrames frames are left. */
    static bool readBlock (const float* samples, float* block, juce::int64 numFrames, int numChannels,
                           juce::int64 blockIndex);

    /** The float to 16-bit conversion of the output: x 32767, rounded, clipped to +-32767. */
    static int toInt16 (float x) { return floatToInt16 (x, Int16Scale::times32767); }
    /** The 16-bit to float conversion of the loader and of 32-bit float output. */
    static constexpr float int16Scale = 1.0f / 32767.0f;

private:
    bool writeBlock (const float* block);

    const bool normalize;
    const int denoise, declick;
    float* const samples;
    const int numChannels;
    const juce::int64 numFrames;
    juce::AudioFormatWriter& writer;

    std::vector<DeclickerState> declickers;
    std::vector<DenoiserState> denoisers;
    std::vector<int> channelBlocks; // numChannels x blockFrames output words
    std::vector<const int*> channelPointers;

    JUCE_DECLARE_NON_COPYABLE (FilterRun)
};
