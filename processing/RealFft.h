#pragma once

#include <vector>

/** A real-input FFT of a power-of-two length, radix 2, decimation in time, in single precision.

    The spectrum uses the half-complex layout: entries 0 .. N/2 hold Re X[k] for k = 0 .. N/2, and entry N/2 + k
    holds -Im X[k] for k = 1 .. N/2 - 1. The forward transform is unscaled and the inverse returns N times the
    signal; rescale() divides by N. The tables and the scratch buffer are built once, so the transforms allocate
    nothing.
*/
class RealFft
{
public:
    explicit RealFft (int length);

    /** Transforms length() samples of signalIn into spectrumOut (different arrays). */
    void forward (float* spectrumOut, const float* signalIn);
    /** Computes N times the signal whose spectrum is spectrumIn; spectrumIn is left unchanged. */
    void inverse (const float* spectrumIn, float* signalOut);
    /** Multiplies each of the length() samples by 1/N. */
    void rescale (float* signal) const;

    int getLength() const noexcept { return length; }

private:
    std::vector<int> bitReverse;
    std::vector<float> cosTable; // one sub-table per pass p = 3 .. numBits - 1, at offset 2^(p-1) - 4
    float sqrt2Half = 0.0f;
    int length = 0;
    int numBits = 0;
    std::vector<float> scratch;

    const float* cosinesOfPass (int p) const { return cosTable.data() + ((1 << (p - 1)) - 4); }
};
