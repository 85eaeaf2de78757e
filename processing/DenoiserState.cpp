#include "DenoiserState.h"

#include <algorithm>
#include <cmath>
#include <limits>

void DenoiserState::init (double)
{
    // This overwrites any earlier setting, so a caller's own amount has to be set after init().
    amount = 0.01f;
    fftSize = 1024;
    ringSize = fftSize;
    hop = 128;
    blockLen = blockSize;
    outSize = std::max (hop, blockSize);
    inPos = ringPos = fillCount = olaPos = outReadPos = 0;
    outWritePos = outSize - blockSize;

    const auto n = (size_t) fftSize;
    window.assign (n, 0.0f);
    frameRing.assign (n, 0.0f);
    olaRing.assign (n, 0.0f);
    outRing.assign ((size_t) outSize, 0.0f);
    spectrum.assign (n, 0.0f);
    work.assign (n, 0.0f);
    timeOut.assign (n, 0.0f);

    const float twoPi = 6.2831855f;
    // Eight overlapping copies of 1 - cos add up to 8, so the factor 128 / 1024 = 1/8 brings their
    // sum to 1.
    const float scale = (float) hop / (float) fftSize;

    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = (1.0f - std::cos (twoPi * (float) i / (float) fftSize)) * scale;

    fft = std::make_unique<RealFft> (fftSize);
}

int DenoiserState::fill (const float* input, float* ring)
{
    while (inPos < blockLen && fillCount < hop)
    {
        ring[ringPos] = input[inPos];
        ringPos = ringPos + 1 == ringSize ? 0 : ringPos + 1;
        ++inPos;
        ++fillCount;
    }

    if (fillCount == hop)
    {
        fillCount = 0;
        return 1;
    }

    // The rewind happens only in a call that returns 0, so the caller must loop until then: with
    // 256 samples and a hop of 128, two calls return 1 and the third finds no input left.
    if (inPos == blockLen)
        inPos = 0;

    return 0;
}

void DenoiserState::gate (float* s, int n, float level)
{
    const int h = n / 2;
    float* __restrict const re = s; // the real and the imaginary halves never overlap
    float* __restrict const im = s + h;

    // level > sqrt (im^2 + re^2) exactly when im^2 + re^2 < its squared threshold: no root per bin. A magnitude
    // that does not compare (not a number) keeps its bin, as the comparison with the threshold does.
    const float threshold = squaredThreshold (level);

    for (int k = 1; k < h; ++k)
    {
        const float r = re[k], i = im[k];
        const bool weak = i * i + r * r < threshold;
        re[k] = weak ? 0.0f : r;
        im[k] = weak ? 0.0f : i;
    }
}

float DenoiserState::squaredThreshold (float level)
{
    if (! (level > 0.0f))
        return 0.0f; // no root is below zero or a level that is not a number

    if (std::isinf (level))
        return level;

    // From level^2, to the first float whose (correctly rounded) root reaches the level.
    float t = level * level;

    while (t > 0.0f && std::sqrt (std::nextafter (t, 0.0f)) >= level)
        t = std::nextafter (t, 0.0f);

    while (std::sqrt (t) < level)
        t = std::nextafter (t, std::numeric_limits<float>::infinity());

    return t;
}

void DenoiserState::process (float* block)
{
    const int n = fftSize;

    float* const ring = frameRing.data();
    float* const ola = olaRing.data();
    float* const windowed = work.data();
    const float* const w = window.data();
    const float* const frameOut = timeOut.data();

    while (fill (block, ring) == 1)
    {
        // The ring walked from its oldest entry, in two straight runs instead of a modulo per sample.
        const int firstRun = n - ringPos;

        for (int i = 0; i < firstRun; ++i)
            windowed[i] = ring[ringPos + i] * w[i];

        for (int i = firstRun; i < n; ++i)
            windowed[i] = ring[i - firstRun] * w[i];

        fft->forward (spectrum.data(), windowed);
        gate (spectrum.data(), n, amount);
        fft->inverse (spectrum.data(), timeOut.data());
        fft->rescale (timeOut.data());

        const int olaRun = n - olaPos;

        for (int i = 0; i < olaRun; ++i)
            ola[olaPos + i] += frameOut[i];

        for (int i = olaRun; i < n; ++i)
            ola[i - olaRun] += frameOut[i];

        // The hop's finished samples move to the output ring.
        for (int i = 0, from = olaPos, to = outWritePos; i < hop; ++i)
        {
            outRing[(size_t) to] = ola[from];
            // The last 128 samples of the next frame are added into these slots, so they must be
            // zero by then.
            ola[from] = 0.0f;
            from = from + 1 == n ? 0 : from + 1;
            to = to + 1 == outSize ? 0 : to + 1;
        }

        olaPos = (olaPos + hop) % n;
        outWritePos = (outWritePos + hop) % outSize;
    }

    for (int i = 0, from = outReadPos; i < blockSize; ++i)
    {
        block[i] = outRing[(size_t) from];
        from = from + 1 == outSize ? 0 : from + 1;
    }

    outReadPos = (outReadPos + blockSize) % outSize;
}
