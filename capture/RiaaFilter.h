#pragma once

/** The RIAA equaliser of one channel: a second-order IIR filter in direct form II, in double precision. Mode 0 is
    the recording (pre-emphasis) curve, any other mode the playback (de-emphasis) curve; both give exactly 1 at
    1 kHz. The coefficients are designed for the rate itself: the poles and the first zero matched to the curve's
    time constants, the second zero placed where the worst deviation from the standard curve, from 20 Hz to the
    lower of 20 kHz and 0.45 x the rate, is smallest (about 0.33 dB at 44.1 kHz, 0.22 dB at 48 kHz). Call
    setSampleRate, setMode, computeCoefficients and reset before processing. */
class RiaaFilter
{
public:
    RiaaFilter() = default;

    void setSampleRate (float rate) { sampleRate = rate; }
    void setMode (int m) { mode = m; }
    /** Designs the coefficients for the rate (truncated to an integer) and the mode; a rate below 1 Hz passes the
        signal through. */
    void computeCoefficients();
    void reset() { w1 = w2 = 0.0; }

    /** Filters n samples from input into output (the arrays may be the same). */
    void process (float* output, const float* input, int n);
    void processInPlace (float* samples, int n) { process (samples, samples, n); }

    float getSampleRate() const { return sampleRate; }
    int getMode() const { return mode; }
    double getB0() const { return b0; }
    double getB1() const { return b1; }
    double getB2() const { return b2; }
    double getA1() const { return a1; }
    double getA2() const { return a2; }

    /** The standard RIAA playback curve (time constants 3180, 318 and 75 microseconds) as a gain, 1 at 1 kHz. */
    static double playbackCurveGain (double frequency);

private:
    void designPlayback (double rate);
    void invert();

    float sampleRate = 0.0f;
    int mode = 1;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    double w1 = 0.0, w2 = 0.0;
};
