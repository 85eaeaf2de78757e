#include "support/TestSupport.h"
#include "capture/RiaaFilter.h"

#include <cmath>
#include <complex>

namespace
{
    RiaaFilter makeFilter (float rate, int mode)
    {
        // Rate and mode go in before computeCoefficients, which depends on both, and reset clears
        // the filter memory so that processing starts from silence.
        RiaaFilter f;
        f.setSampleRate (rate);
        f.setMode (mode);
        f.computeCoefficients();
        f.reset();
        return f;
    }

    /** The gain of a filter on a sine, measured by RMS after the transient. */
    double measuredGain (RiaaFilter filter, double frequency, double rate)
    {
        // Half a second is left out for the transient. The measured part is half a second or four
        // periods, whichever is longer; four periods win only below 8 Hz, so at 20 Hz and 44100
        // the RMS covers 22050 samples, or ten periods.
        const int settle = (int) (rate * 0.5), measure = (int) juce::jmax (rate * 0.5, 4.0 * rate / frequency);
        std::vector<float> x ((size_t) (settle + measure)), y (x.size());

        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) (0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate));

        // The filter was passed by value, so this run leaves the caller's filter memory untouched
        // and measurements can be repeated in any order.
        filter.process (y.data(), x.data(), (int) x.size());
        double sx = 0, sy = 0;

        for (size_t i = (size_t) settle; i < x.size(); ++i)
        {
            sx += (double) x[i] * x[i];
            sy += (double) y[i] * y[i];
        }

        return std::sqrt (sy / sx);
    }

    double dB (double gain)
    {
        return 20.0 * std::log10 (gain);
    }

    /** The standard RIAA playback curve, computed here from its time constants (3180, 318 and 75 us) as the gain of
        the analogue network, 0 dB at 1 kHz; the recording curve is its inverse. */
    double standardPlaybackDb (double frequency)
    {
        const auto gain = [] (double f)
        {
            const std::complex<double> s (0.0, 2.0 * juce::MathConstants<double>::pi * f);
            return std::abs ((1.0 + s * 318.0e-6) / ((1.0 + s * 3180.0e-6) * (1.0 + s * 75.0e-6)));
        };

        return dB (gain (frequency) / gain (1000.0));
    }

    /** The response of the filter's own coefficients at a frequency, evaluated here. */
    double coefficientsDb (const RiaaFilter& f, double frequency, double rate)
    {
        const auto z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);
        const auto z2 = z1 * z1;
        return dB (std::abs ((f.getB0() + f.getB1() * z1 + f.getB2() * z2) / (1.0 + f.getA1() * z1 + f.getA2() * z2)));
    }

    const double allRates[] = { 8000,  11025, 16000, 22050, 32000, 37800,  44100,
                                48000, 50000, 64000, 88200, 96000, 176400, 192000 };
}

TEST (RiaaFilter, BothCurvesFollowTheStandardWithinHalfADecibelUpToTwentyKilohertz)
{
    // The reference's own figures, to be sure of it.
    EXPECT_NEAR (standardPlaybackDb (20.0), 19.27, 0.01);
    EXPECT_NEAR (standardPlaybackDb (10000.0), -13.73, 0.01);
    EXPECT_NEAR (standardPlaybackDb (20000.0), -19.62, 0.01);

    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 22050.0, 32000.0, 37800.0, 192000.0 })
    {
        const double top = juce::jmin (20000.0, 0.45 * rate);

        for (const int mode : { 1, 0 })
        {
            SCOPED_TRACE (juce::String (rate) + (mode == 0 ? " Hz, recording curve" : " Hz, playback curve"));
            const auto f = makeFilter ((float) rate, mode);
            const double sign = mode == 0 ? -1.0 : 1.0;

            for (int i = 0; i <= 400; ++i)
            {
                const double frequency = 20.0 * std::pow (top / 20.0, i / 400.0);
                ASSERT_NEAR (coefficientsDb (f, frequency, rate), sign * standardPlaybackDb (frequency), 0.5)
                    << frequency << " Hz";
            }

            // Real samples through the filter agree, the top of the band included.
            for (const double frequency : { 20.0, 100.0, 3000.0, 10000.0, top })
                EXPECT_NEAR (dB (measuredGain (f, frequency, rate)), sign * standardPlaybackDb (frequency), 0.5)
                    << frequency << " Hz";
        }
    }
}

TEST (RiaaFilter, EveryRateHasGainOneAt1kHzModeTwoIsPlaybackAndTheRateIsTruncated)
{
    for (const double rate : allRates)
    {
        for (const int mode : { 0, 1, 2 })
            EXPECT_NEAR (measuredGain (makeFilter ((float) rate, mode), 1000.0, rate), 1.0, 1.0e-3)
                << rate << " mode " << mode;

        const auto one = makeFilter ((float) rate, 1), two = makeFilter ((float) rate, 2);
        EXPECT_EQ (one.getB0(), two.getB0());
        EXPECT_EQ (one.getA1(), two.getA1());
    }

    const auto truncated = makeFilter (44100.7f, 1), exact = makeFilter (44100.0f, 1);
    EXPECT_EQ (truncated.getB0(), exact.getB0());
    EXPECT_EQ (truncated.getB2(), exact.getB2());
    EXPECT_EQ (truncated.getA2(), exact.getA2());
}

TEST (RiaaFilter, RecordingThenPlaybackGivesTheInputBackAtEveryRate)
{
    // A fixed seed gives the same noise on each run, so a failing sample can be reproduced.
    juce::Random random (7);

    for (const double rate : allRates)
    {
        auto record = makeFilter ((float) rate, 0), play = makeFilter ((float) rate, 1);
        std::vector<float> x (4096), y (x.size());

        for (auto& v : x)
            v = random.nextFloat() * 0.2f - 0.1f;

        record.process (y.data(), x.data(), 2000);
        record.process (y.data() + 2000, x.data() + 2000, 2096); // memory carries over from call to call
        play.processInPlace (y.data(), (int) y.size());

        // Both filters start from cleared memory and add no delay, so samples are compared at the
        // same index from the very first one.
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], x[i], 2.0e-5) << rate << " sample " << i;
    }
}
