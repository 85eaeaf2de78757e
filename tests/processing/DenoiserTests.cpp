/*
 * Feeds synthetic signals through DenoiserState and measures what comes out after a fixed delay of
 * 896 samples. The input is a seeded noise run, alone or added to a sine, so results repeat with
 * the same library. One helper runs a copy of the signal through a new state block by block, and
 * the others turn stretches of it into power and decibels. Each comparison shifts the input by the
 * delay, so both sides cover the same samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "processing/DenoiserState.h"

namespace
{
    constexpr int block = DenoiserState::blockSize;
    constexpr int delay = 896;

    // Takes x by value because process works in place; the caller's input stays intact for the
    // comparison. A tail shorter than a block would come back unprocessed, so callers pass whole
    // multiples of block.
    std::vector<float> denoise (std::vector<float> x, float amount)
    {
        DenoiserState state;
        state.init (44100.0);
        state.amount = amount;

        for (size_t start = 0; start + block <= x.size(); start += block)
            state.process (x.data() + start);

        return x;
    }

    std::vector<float> noise (int length, float sigma, unsigned seed)
    {
        std::mt19937 random (seed);
        std::normal_distribution<float> normal (0.0f, sigma);
        std::vector<float> x ((size_t) length);

        for (auto& v : x)
            v = normal (random);

        return x;
    }

    // Mean square over from up to but not including to; to must lie above from, or the division is
    // by zero.
    double power (const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;

        for (auto t = from; t < to; ++t)
            sum += (double) x[t] * x[t];

        return sum / (double) (to - from);
    }

    double decibels (double ratio)
    {
        return 10.0 * std::log10 (ratio);
    }
}

TEST (Denoiser, AmountZeroOnlyDelaysBy896)
{
    const auto in = noise (block * 40, 0.3f, 1);
    const auto out = denoise (in, 0.0f);

    for (int t = 0; t < delay; ++t)
        ASSERT_NEAR (out[(size_t) t], 0.0f, 1.0e-6f) << t;

    for (size_t t = delay; t < out.size(); ++t)
        ASSERT_NEAR (out[t], in[t - delay], 2.0e-6f) << t;
}

TEST (Denoiser, BinCentredToneSurvivesWhileNoiseFalls)
{
    // A tone on bin 20 of the 1024-point frame, with white noise of sigma 0.01, at amount 0.2.
    const int length = block * 400;
    const double frequency = 20.0 * 44100.0 / 1024.0;
    const float amplitude = 0.5f;
    std::vector<float> tone ((size_t) length);

    for (int t = 0; t < length; ++t)
        tone[(size_t) t] = amplitude * (float) std::sin (2.0 * M_PI * frequency * t / 44100.0);

    const auto hiss = noise (length, 0.01f, 2);
    std::vector<float> in ((size_t) length);

    for (int t = 0; t < length; ++t)
        in[(size_t) t] = tone[(size_t) t] + hiss[(size_t) t];

    const auto out = denoise (in, 0.2f);

    // Split the settled output into the delayed tone's part (least squares on sine and cosine) and the rest.
    const size_t from = delay + 4096, to = (size_t) length;
    double sinSum = 0.0, cosSum = 0.0, sinSq = 0.0, cosSq = 0.0;

    for (auto t = from; t < to; ++t)
    {
        const double phase = 2.0 * M_PI * frequency * (double) (t - delay) / 44100.0;
        sinSum += out[t] * std::sin (phase);
        cosSum += out[t] * std::cos (phase);
        sinSq += std::sin (phase) * std::sin (phase);
        cosSq += std::cos (phase) * std::cos (phase);
    }

    // Dividing separately treats sine and cosine as orthogonal, which holds closely over many
    // periods of 51.2 samples.
    const double a = sinSum / sinSq, b = cosSum / cosSq;
    std::vector<float> residual (out.size(), 0.0f);

    for (auto t = from; t < to; ++t)
    {
        const double phase = 2.0 * M_PI * frequency * (double) (t - delay) / 44100.0;
        residual[t] = (float) (out[t] - a * std::sin (phase) - b * std::cos (phase));
    }

    EXPECT_NEAR (decibels ((a * a + b * b) / ((double) amplitude * amplitude)), 0.0, 0.1) << "tone level";
    // The hiss window starts delay samples earlier, so it holds the noise that produced this
    // output. A limit of -15 dB leaves about 1/32 of the power.
    EXPECT_LE (decibels (power (residual, from, to) / power (hiss, from - delay, to - delay)), -15.0);
}

TEST (Denoiser, NoiseAloneAtFullAmountAlmostVanishes)
{
    const int length = block * 200;
    const auto in = noise (length, 0.01f, 3);
    const auto out = denoise (in, 1.0f);

    EXPECT_LE (decibels (power (out, delay + 4096, (size_t) length) / power (in, 4096, (size_t) length - delay)),
               -25.0);
}
