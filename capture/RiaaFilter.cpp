#include "capture/RiaaFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double t1 = 3180.0e-6, t2 = 318.0e-6, t3 = 75.0e-6;

    // Not normalised: 1 at 0 Hz and about 0.101 at 1 kHz. playbackCurveGain divides by the latter,
    // so its gain near 0 Hz is about 9.9, or 19.9 dB.
    double analogGain (double f)
    {
        const double w = 2.0 * pi * f;
        const std::complex<double> s (0.0, w);
        return std::abs ((1.0 + s * t2) / ((1.0 + s * t1) * (1.0 + s * t3)));
    }

    /** Gain of b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2 at a frequency. */
    double biquadGain (double b0, double b1, double b2, double a1, double a2, double f, double rate)
    {
        // One sample of delay turns the phase by -2 pi f / rate; at half the rate z1 is -1 and z2
        // is 1.
        const auto z1 = std::polar (1.0, -2.0 * pi * f / rate);
        const auto z2 = z1 * z1;
        return std::abs ((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
    }

    struct Design
    {
        double b0, b1, b2, a1, a2;
    };

    /** Matched-z poles and first zero, with a second zero at q; normalised to gain 1 at 1 kHz. */
    Design matchedDesign (double rate, double q)
    {
        // At 96000 Hz p1 is about 0.9967, p2 0.8703 and z1 0.9678. Poles below 1 keep the playback
        // filter stable.
        const double p1 = std::exp (-1.0 / (t1 * rate));
        const double p2 = std::exp (-1.0 / (t3 * rate));
        const double z1 = std::exp (-1.0 / (t2 * rate));
        Design d { 1.0, -(z1 + q), z1 * q, -(p1 + p2), p1 * p2 };
        // Only the b values are divided by the gain, so the level changes while zeros and poles
        // stay put.
        const double g = biquadGain (d.b0, d.b1, d.b2, d.a1, d.a2, 1000.0, rate);
        d.b0 /= g;
        d.b1 /= g;
        d.b2 /= g;
        return d;
    }

    /** The largest deviation in dB from the standard curve from 20 Hz to the lower of 20 kHz and 0.45 x rate. */
    double worstErrorDb (const Design& d, double rate)
    {
        const double top = std::min (20000.0, 0.45 * rate);
        double worst = 0.0;
        constexpr int points = 160;

        for (int i = 0; i < points; ++i)
        {
            // Evenly spaced in log frequency, from 20 Hz at i = 0 to top at i = 159; the cast
            // avoids an integer division.
            const double f = 20.0 * std::pow (top / 20.0, i / (double) (points - 1));
            const double got = biquadGain (d.b0, d.b1, d.b2, d.a1, d.a2, f, rate);
            worst = std::max (worst, std::abs (20.0 * std::log10 (got / RiaaFilter::playbackCurveGain (f))));
        }

        return worst;
    }
}

double RiaaFilter::playbackCurveGain (double frequency)
{
    return analogGain (frequency) / analogGain (1000.0);
}

void RiaaFilter::designPlayback (double rate)
{
    // The second zero is placed where the curve's worst deviation is smallest: a coarse scan, then a golden-section
    // refinement around the best point.
    double best = 0.0, bestError = 1.0e9;

    // q stays between -1 and 1 here and below, because invert makes this zero a pole, which must
    // lie inside the unit circle. The whole search takes over 50,000 gain evaluations.
    for (int i = -99; i <= 99; ++i)
    {
        const double q = i / 100.0;
        const double e = worstErrorDb (matchedDesign (rate, q), rate);

        if (e < bestError)
        {
            bestError = e;
            best = q;
        }
    }

    // One grid step to either side of the best point: for best = 0.99 the range is 0.98 to 0.999.
    double lo = std::max (-0.999, best - 0.01), hi = std::min (0.999, best + 0.01);
    const double ratio = 0.6180339887498949;

    for (int i = 0; i < 60; ++i)
    {
        // Each pass keeps 0.618 of the range, so 60 passes shrink a width of 0.02 to about 6e-15.
        const double m1 = hi - ratio * (hi - lo), m2 = lo + ratio * (hi - lo);

        if (worstErrorDb (matchedDesign (rate, m1), rate) < worstErrorDb (matchedDesign (rate, m2), rate))
            hi = m2;
        else
            lo = m1;
    }

    const double q = 0.5 * (lo + hi);
    // The refinement relies on a single minimum in its range, so the scan's point stays unless the
    // refined one is strictly better.
    const auto d =
        worstErrorDb (matchedDesign (rate, q), rate) < bestError ? matchedDesign (rate, q) : matchedDesign (rate, best);
    b0 = d.b0;
    b1 = d.b1;
    b2 = d.b2;
    a1 = d.a1;
    a2 = d.a2;
}

// b0 must not be 0. All results are computed before any is stored, since they need the old values.
// From the 44100 Hz playback row, 1 / 0.1718 gives the new b0 of 5.8195, as in the recording row.
void RiaaFilter::invert()
{
    // Zeros become poles and poles zeros: A(z) / B(z), scaled so that the leading feedback coefficient is 1.
    const double nb0 = 1.0 / b0, nb1 = a1 / b0, nb2 = a2 / b0;
    const double na1 = b1 / b0, na2 = b2 / b0;
    b0 = nb0;
    b1 = nb1;
    b2 = nb2;
    a1 = na1;
    a2 = na2;
}

void RiaaFilter::computeCoefficients()
{
    const int rate = (int) sampleRate;

    if (rate <= 0)
    {
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
        return;
    }

    designPlayback ((double) rate);

    if (mode == 0)
        invert();
}

void RiaaFilter::process (float* output, const float* input, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // input[i] is read before output[i] is written, which is what lets both be the same array.
        const double w = (double) input[i] - a1 * w1 - a2 * w2;
        output[i] = (float) (b0 * w + b1 * w1 + b2 * w2);
        w2 = w1;
        w1 = w;
    }
}
