/*
 * Checks RealFft against a slow transform computed from the definition and against signals whose
 * spectrum is known in advance. Spectra use a half-complex layout of n floats: entries 0 to n/2
 * hold real parts, and entry n/2 + k holds the negated imaginary part of bin k. The inverse is
 * unscaled, so a round trip gives n times the input until rescale divides it out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "processing/RealFft.h"

namespace
{
    /** The half-complex spectrum of x by the definition, in double precision. */
    std::vector<double> directDft (const std::vector<float>& x)
    {
        const int n = (int) x.size();
        std::vector<double> out ((size_t) n, 0.0);
        const double twoPi = 2.0 * M_PI;

        for (int k = 0; k <= n / 2; ++k)
        {
            double re = 0.0, negIm = 0.0;

            for (int t = 0; t < n; ++t)
            {
                // Reducing k * t modulo n keeps the phase within one turn, so large products cost
                // no precision in sin and cos.
                const double phase = twoPi * (double) ((long long) k * t % n) / n;
                re += x[(size_t) t] * std::cos (phase);
                negIm += x[(size_t) t] * std::sin (phase);
            }

            out[(size_t) k] = re;

            // Bins 0 and n/2 of a real signal have no imaginary part and get no entry. For n = 8,
            // bins 1 to 3 go to entries 5 to 7.
            if (k > 0 && k < n / 2)
                out[(size_t) (n / 2 + k)] = negIm;
        }

        return out;
    }

    std::vector<float> randomSignal (int n, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        std::vector<float> x ((size_t) n);

        for (auto& v : x)
            v = uniform (random);

        return x;
    }
}

class RealFftSizes : public ::testing::TestWithParam<int>
{
};

TEST_P (RealFftSizes, ForwardMatchesTheDirectTransformAndInverseGivesNTimesTheInput)
{
    const int n = GetParam();
    const auto x = randomSignal (n, (unsigned) n);
    RealFft fft (n);
    std::vector<float> spectrum ((size_t) n), back ((size_t) n);

    fft.forward (spectrum.data(), x.data());
    const auto expected = directDft (x);
    // Rounding grows with sqrt(N) for random input; a wrong twiddle or index errs by the size of the bins.
    const double tolerance = 1.0e-5 * std::sqrt ((double) n) * (1 + std::log2 ((double) n));

    for (int k = 0; k < n; ++k)
        ASSERT_NEAR (spectrum[(size_t) k], expected[(size_t) k], tolerance) << "N " << n << " entry " << k;

    const auto spectrumBefore = spectrum;
    fft.inverse (spectrum.data(), back.data());
    EXPECT_EQ (spectrum, spectrumBefore) << "the inverse must not change its input";

    for (int t = 0; t < n; ++t)
        ASSERT_NEAR (back[(size_t) t], n * x[(size_t) t], 1.0e-5 * n * (1 + std::log2 ((double) n))) << t;

    fft.rescale (back.data());

    for (int t = 0; t < n; ++t)
        ASSERT_NEAR (back[(size_t) t], x[(size_t) t], 1.0e-5 * (1 + std::log2 ((double) n))) << t;
}

// Sizes 1 and 2 have no imaginary entries at all, and 4 is the first with one.
INSTANTIATE_TEST_SUITE_P (PowersOfTwo, RealFftSizes, ::testing::Values (1, 2, 4, 8, 16, 32, 1024, 4096));

TEST (RealFft, UnitImpulseGivesOnesInTheRealHalfAndZerosInTheImaginaryHalf)
{
    const int n = 1024;
    RealFft fft (n);
    // The spectrum starts at -7 so that an entry the transform fails to write shows up.
    std::vector<float> x ((size_t) n, 0.0f), spectrum ((size_t) n, -7.0f);
    x[0] = 1.0f;

    fft.forward (spectrum.data(), x.data());

    for (int k = 0; k <= n / 2; ++k)
        ASSERT_EQ (spectrum[(size_t) k], 1.0f) << k;

    for (int k = n / 2 + 1; k < n; ++k)
        ASSERT_EQ (spectrum[(size_t) k], 0.0f) << k;
}

TEST (RealFft, BinCentredCosineAndSineLandInTheirEntries)
{
    const int n = 1024;
    RealFft fft (n);

    // Bins 1 and 511 are the neighbours of the two purely real bins, where an index that is off by
    // one would show.
    for (int bin : { 1, 5, 64, 300, 511 })
    {
        std::vector<float> cosine ((size_t) n), sine ((size_t) n), spectrum ((size_t) n);

        for (int t = 0; t < n; ++t)
        {
            const double phase = 2.0 * M_PI * bin * t / n;
            cosine[(size_t) t] = (float) std::cos (phase);
            sine[(size_t) t] = (float) std::sin (phase);
        }

        fft.forward (spectrum.data(), cosine.data());

        for (int k = 0; k < n; ++k)
            ASSERT_NEAR (spectrum[(size_t) k], k == bin ? n / 2 : 0.0, 2.0e-3)
                << "cosine bin " << bin << " entry " << k;

        fft.forward (spectrum.data(), sine.data());

        // A sine of amplitude 1 sums to n/2 = 512. It appears positive because the layout negates
        // the imaginary part: bin 5 lands in entry 517.
        for (int k = 0; k < n; ++k)
            ASSERT_NEAR (spectrum[(size_t) k], k == n / 2 + bin ? n / 2 : 0.0, 2.0e-3)
                << "sine bin " << bin << " entry " << k;
    }
}
