#pragma once

#include <array>
#include <cstddef>

/** The click remover of one audio channel, fed blocks of exactly 256 samples in place.

    It watches the energy of a high-passed copy of the signal: where a fast envelope of that energy, taken 31
    samples late, passes `threshold` times the contrast against a slow envelope of the current energy, a click is
    found. Fourteen samples after the last detection the output from the last clean sample up to the current one is
    replaced by a straight line towards the current delayed sample. Without detections the output is the input
    delayed by 52 samples. All arithmetic is single precision, in a fixed order, so results are reproducible to the
    bit.
*/
struct DeclickerState
{
    static constexpr int blockSize = 256;

    /** Sets every field to its starting value for the given rate (rounded to single precision first). */
    void init (double rate);
    /** Filters blockSize samples in place. */
    void process (float* block);

    //==============================================================================
    float sampleRate = 44100.0f;
    int delayPos = 0;
    int energyPos = 0;
    int energySize = 32;
    int delaySize = 53;
    std::array<float, 32> energyRing {}; // squared high-pass output
    std::array<float, 53> delayRing {}; // raw input
    float slowEnergy = 0.0f;
    float slowEnergySmooth = 0.0f;
    float lagEnergy = 0.0f;
    float oneMinusA = 1.0f;
    float oneMinusB = 1.0f;
    float coefA = 0.0f; // about 80 Hz
    float coefB = 0.0f; // about 800 Hz
    float y2 = 0.0f, y1 = 0.0f, x2 = 0.0f, x1 = 0.0f;
    float b0 = 0.601322f, b1 = -1.202645f, b2 = 0.601322f, a1 = -0.953107f, a2 = 0.452182f;
    float lagEnergySmooth = 0.0f;
    float contrast = 0.0f;
    float threshold = 1.3f;
    int countdown = -1; // samples until the pending line is drawn; -1 when none is pending
    float lineValue = 0.0f; // value of the line at its last drawn point
    float lineStart = -1.0f; // index of that point in the current block; -1 is the sample before the block
};
