/*
 * Checks RiaaFilter both by its numbers, comparing coefficients and computed magnitude with the
 * table and the analytic curve, and by its effect on generated sines and noise. makeFilter
 * supplies a ready filter for a rate and mode, measuredGain runs a sine through it, and dB turns
 * the ratio into decibels. Mode 0 is the recording curve, and modes 1 and 2 are the playback
 * curve. The rates 44100 and 48000 take fixed table rows and are held to those; the others are
 * held to the analytic curve.
 */
#include "support/TestSupport.h"
#include "capture/RiaaFilter.h"

#include <cmath>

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

    const double allRates[] = { 8000,  11025, 16000, 22050, 32000, 37800,  44100,
                                48000, 50000, 64000, 88200, 96000, 176400, 192000 };
}

TEST (RiaaFilter, RowsFor44100And48000AreTheTableRowsAndTheRateIsTruncated)
{
    struct Case
    {
        float rate;
        int mode;
        int row;
    };
    const Case cases[] = { { 44100.0f, 1, 11 }, { 44100.7f, 1, 11 }, { 44100.0f, 0, 10 },
                           { 48000.0f, 1, 13 }, { 48000.0f, 2, 13 }, { 48000.0f, 0, 12 } };

    for (const auto& c : cases)
    {
        const auto f = makeFilter (c.rate, c.mode);
        // A row is five doubles in the order b0, b1, b2, a1, a2, so row 11 starts at index 55. In
        // these cases the recording row comes directly before the playback row of the same rate.
        const double* row = RiaaFilter::coefficientTable + c.row * 5;
        EXPECT_EQ (f.getB0(), row[0]) << c.rate << " mode " << c.mode;
        EXPECT_EQ (f.getB1(), row[1]);
        EXPECT_EQ (f.getB2(), row[2]);
        EXPECT_EQ (f.getA1(), row[3]);
        EXPECT_EQ (f.getA2(), row[4]);
    }
}

TEST (RiaaFilter, PlaybackAt44100HasTheTablesFiguresMeasuredOnSines)
{
    const auto f = makeFilter (44100.0f, 1);
    const std::pair<double, double> figures[] = {
        { 20.0, 19.3 }, { 100.0, 13.1 }, { 1000.0, 0.0 }, { 10000.0, -15.1 }
    };

    for (const auto& [frequency, expected] : figures)
        EXPECT_NEAR (dB (measuredGain (f, frequency, 44100.0)), expected, 0.1) << frequency << " Hz";
}

TEST (RiaaFilter, EveryRateHasGainOneAt1kHzAndModeTwoIsThePlaybackCurve)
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
}

TEST (RiaaFilter, ComputedRatesFollowTheStandardCurveWithin05dB)
{
    // The analytic curve's own figures, to be sure of the reference.
    EXPECT_NEAR (dB (RiaaFilter::playbackCurveGain (20.0)), 19.27, 0.01);
    EXPECT_NEAR (dB (RiaaFilter::playbackCurveGain (10000.0)), -13.73, 0.01);

    for (const double rate : allRates)
    {
        // The table rows do not follow the analytic curve within the limit: at 10 kHz the 44100
        // row gives -15.1 dB against -13.73 dB.
        if (rate == 44100 || rate == 48000)
            continue;

        const auto f = makeFilter ((float) rate, 1);
        // The sweep stays below half the sample rate: at 8000 Hz it ends at 3600 Hz, and from
        // 50000 Hz upwards at 20000 Hz.
        const double top = juce::jmin (20000.0, 0.45 * rate);

        for (int i = 0; i <= 300; ++i)
        {
            // The 301 points are spaced evenly in the logarithm of frequency; with a top of 20000
            // Hz, step 150 lies at about 632 Hz.
            const double frequency = 20.0 * std::pow (top / 20.0, i / 300.0);
            EXPECT_NEAR (dB (f.getMagnitude (frequency)), dB (RiaaFilter::playbackCurveGain (frequency)), 0.5)
                << rate << " Hz rate, " << frequency << " Hz";
        }

        // Spot checks on real samples agree with the coefficients' response.
        for (const double frequency : { 50.0, 500.0, 0.9 * top })
            EXPECT_NEAR (dB (measuredGain (f, frequency, rate)), dB (RiaaFilter::playbackCurveGain (frequency)), 0.5)
                << rate << " / " << frequency;
    }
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
