#include "DenoiserState.h"

#include <algorithm>
#include <cmath>

void DenoiserState::init (double)
{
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
        ringPos = (ringPos + 1) % ringSize;
        ++inPos;
        ++fillCount;
    }

    if (fillCount == hop)
    {
        fillCount = 0;
        return 1;
    }

    if (inPos == blockLen)
        inPos = 0;

    return 0;
}

void DenoiserState::gate (float* s, int n, float level)
{
    const int h = n / 2;

    for (int k = 1; k < h; ++k)
    {
        const float re = s[k];
        const float im = s[h + k];
        const float magnitude = std::sqrt (im * im + re * re);

        if (level > magnitude)
        {
            s[k] = 0.0f;
            s[h + k] = 0.0f;
        }
    }
}

void DenoiserState::process (float* block)
{
    const int n = fftSize;

    while (fill (block, frameRing.data()) == 1)
    {
        for (int i = 0; i < n; ++i)
            work[(size_t) i] = frameRing[(size_t) ((ringPos + i) % n)] * window[(size_t) i];

        fft->forward (spectrum.data(), work.data());
        gate (spectrum.data(), n, amount);
        fft->inverse (spectrum.data(), timeOut.data());
        fft->rescale (timeOut.data());

        for (int i = 0; i < n; ++i)
            olaRing[(size_t) ((olaPos + i) % n)] += timeOut[(size_t) i];

        for (int i = 0; i < hop; ++i)
        {
            auto& finished = olaRing[(size_t) ((olaPos + i) % n)];
            outRing[(size_t) ((outWritePos + i) % outSize)] = finished;
            finished = 0.0f;
        }

        olaPos = (olaPos + hop) % n;
        outWritePos = (outWritePos + hop) % outSize;
    }

    for (int i = 0; i < blockSize; ++i)
        block[i] = outRing[(size_t) ((outReadPos + i) % outSize)];

    outReadPos = (outReadPos + blockSize) % outSize;
}
