#pragma once

#include <JuceHeader.h>

#include "base/SampleConversion.h"
#include "base/WorkProgress.h"

/** The work of one filter run over a whole-file sample buffer: the optional normaliser, then per channel the
    declicker and the denoiser on blocks of 256 frames, a gain of 0.8 and 16-bit precision, written in order.

    The output is aligned with the input and as long as it: each channel is fed an odd reflection of its first
    samples before them (so the filters start settled on the signal, not on a jump from silence) and of its last
    ones after them, the filters' delay (52 frames for the declicker, 896 for the denoiser) is taken out and the
    last, incomplete block is processed too. Where no click is found and nothing is gated, the output is the input
    x 0.8 at the same positions.

    The work runs in parallel: each channel's declicker on a thread of its own (writing its output over the
    channel's samples), and the denoising in chunks of chunkFrames on a pool of threads, each chunk by a denoiser
    started afresh a warm-up before it, which gives what one denoiser running through the whole channel gives. The
    calling thread writes the finished chunks in order; run() returns once every thread has ended. The progress
    window is only a shell around it. */
class FilterRun
{
public:
    static constexpr int blockFrames = 256;
    static constexpr float outputGain = 0.8f;
    /** Frames of one channel filtered as one piece of work, and written at a time. */
    static constexpr int chunkFrames = 16384;

    enum class Result
    {
        completed,
        cancelled,
        writeFailed
    };

    /** denoise and declick are 0..100, or -1 for a filter that is off. samples holds numChannels channels of
        numFrames floats, one after the other; the run writes over them. The writer is made for the same channel
        count. */
    FilterRun (bool normalize, int denoise, int declick, float* samples, int numChannels, juce::int64 numFrames,
               juce::AudioFormatWriter& writer);

    Result run (WorkProgress& progress);

    /** The frames between an input sample and its output: the declicker's and the denoiser's delays, for those
        that are on. */
    static int delayOf (int denoise, int declick);

    /** The float to 16-bit conversion of the output: x 32767, rounded, clipped to +-32767. */
    static int toInt16 (float x) { return floatToInt16 (x, Int16Scale::times32767); }
    /** The 16-bit to float conversion of the loader and of 32-bit float output. */
    static constexpr float int16Scale = 1.0f / 32767.0f;

private:
    bool writeChunk (const float* const* channels, int numFramesInChunk);

    const bool normalize;
    const int denoise, declick;
    float* const samples;
    const int numChannels;
    const juce::int64 numFrames;
    juce::AudioFormatWriter& writer;

    juce::HeapBlock<int> words; // numChannels x chunkFrames output words
    juce::HeapBlock<const int*> wordPointers;

    JUCE_DECLARE_NON_COPYABLE (FilterRun)
};
