#pragma once

#include <memory>
#include <vector>

#include "RealFft.h"

/** The spectral noise gate of one audio channel, fed blocks of exactly 256 samples in place.

    Frames of 1024 samples are taken every 128 samples, windowed, transformed, every bin weaker than `amount` is
    zeroed, and the frames are transformed back and overlap-added. The windows of the eight frames covering any
    sample add up to one, so with nothing gated the output is the input delayed by 896 samples. Every buffer is
    allocated in init(); process() allocates nothing.
*/
struct DenoiserState
{
    static constexpr int blockSize = 256;

    /** Sets every field to its starting value (the rate is not used: the frame length is fixed). */
    void init (double sampleRate);
    /** Gates blockSize samples in place. */
    void process (float* block);
    /** Moves input samples into the frame ring; returns 1 when a frame is ready, else 0. */
    int fill (const float* input, float* ring);
    /** Zeroes every bin of a half-complex spectrum whose magnitude is below amount (never bins 0 and N/2). */
    static void gate (float* spectrum, int n, float amount);
    /** The smallest float x whose square root reaches the level: level > sqrt (x) exactly when x is below it. */
    static float squaredThreshold (float level);

    //==============================================================================
    float amount = 0.01f;
    std::vector<float> window, frameRing, olaRing, outRing, spectrum, work, timeOut;
    int blockLen = blockSize;
    int ringSize = 1024;
    int hop = 128;
    int outSize = 256;
    int inPos = 0;
    int ringPos = 0; // write position in frameRing, also its oldest entry
    int fillCount = 0; // samples taken since the last frame
    int olaPos = 0;
    int outReadPos = 0;
    int outWritePos = 0;
    int fftSize = 1024;
    std::unique_ptr<RealFft> fft;
};
