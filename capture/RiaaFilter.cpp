/*
 * Computes the five coefficients of a second-order filter for the RIAA curve and runs samples
 * through it. computeCoefficients takes a fixed table row at 44100 and 48000 Hz; at other positive
 * rates designPlayback searches for the best playback filter and, in mode 0, invert turns it into
 * the recording filter. process uses the result together with the delay values w1 and w2, which
 * carry over from call to call. New coefficients leave those values as they are, so reset is a
 * separate call.
 */
#include "capture/RiaaFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>

// A rate's position here is its row in coefficientTable. computeCoefficients has rows 5 (44100)
// and 6 (48000) written in, so a new order must be carried over to it.
const int RiaaFilter::tableRates[numTableRates] = { 8000,  11025, 16000, 22050, 32000, 44100,
                                                    48000, 64000, 88200, 96000, 192000 };

const double RiaaFilter::coefficientTable[numTableRates * 2 * 5] = {
    1.996277678021,    -3.454069575969,   1.461517270098,    -0.3692283345225,  -0.5232296199169,  0.5009323156843,
    -0.1849584046286,  -0.2621026251396,  -1.730255071225,   0.7321212305227,   2.671119277296,    -4.621717675388,
    1.955583132167,    -0.3692283345225,  -0.5232296199169,  0.3743748953856,   -0.1382298191103,  -0.195884034219,
    -1.730255071225,   0.7321212305227,   3.54742552497,     -6.137951004373,   2.597145540529,    -0.3692283345225,
    -0.5232296199169,  0.2818945719821,   -0.1040834633239,  -0.1474955897549,  -1.730255071225,   0.7321212305227,
    4.309608482431,    -7.45672193172,    3.155155865228,    -0.3692283345225,  -0.5232296199169,  0.2320396398134,
    -0.08567560975151, -0.1214100125452,  -1.730255071225,   0.7321212305227,   5.13360274103,     -8.882442176321,
    3.758419555777,    -0.3692283345225,  -0.5232296199169,  0.1947949715718,   -0.07192382292684, -0.1019224989373,
    -1.730255071225,   0.7321212305227,   5.819510863197,    -10.06923818309,   4.260587454204,    -0.3692283345225,
    -0.5232296199169,  0.1718357476269,   -0.0634466269077,  -0.08990955291894, -1.730255071225,   0.7321212305227,
    6.010942185814,    -10.40046319984,   4.400738389679,    -0.3692283345225,  -0.5232296199169,  0.1663632703638,
    -0.06142603324216, -0.08704619072061, -1.730255071225,   0.7321212305227,   6.75472366058,     -11.68739486844,
    4.945276598224,    -0.3692283345225,  -0.5232296199169,  0.1480445463426,   -0.05466224128122, -0.0774612917136,
    -1.730255071225,   0.7321212305227,   7.895519346026,    -13.66126238842,   5.780477339228,    -0.3692283345225,
    -0.5232296199169,  0.1266541130703,   -0.04676428722936, -0.06626918344267, -1.730255071225,   0.7321212305227,
    8.278967279343,    -14.32472511959,   6.06120771201,     -0.3692283345225,  -0.5232296199169,  0.1207880121105,
    -0.04459835654186, -0.06319986566711, -1.730255071225,   0.7321212305227,   13.42023147916,    -23.22042357382,
    9.825236384419,    -0.3692283345225,  -0.5232296199169,  0.07451436300135,  -0.027512814149,   -0.03898812183155,
    -1.730255071225,   0.7321212305227
};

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
    const int row = (rate == 44100 ? 5 : rate == 48000 ? 6 : -1);

    if (row >= 0)
    {
        // For playback at 48000 Hz the offset is (6 * 2 + 1) * 5 = 65, so elements 65 to 69 are
        // used.
        const double* c = coefficientTable + (row * 2 + (mode == 0 ? 0 : 1)) * 5;
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
        return;
    }

    if (rate <= 0)
    {
        // Without a usable rate the filter passes samples through unchanged.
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

double RiaaFilter::getMagnitude (double frequency) const
{
    // The rate is cut to whole Hz as in computeCoefficients, so the gain is taken at the rate the
    // design used.
    return biquadGain (b0, b1, b2, a1, a2, frequency, (double) (int) sampleRate);
}
