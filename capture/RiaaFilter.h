#pragma once

/** The RIAA equaliser of one channel: a second-order IIR filter in direct form II, in double precision. Mode 0 is
    the recording (pre-emphasis) curve, any other mode the playback (de-emphasis) curve; both give exactly 1 at
    1 kHz. Call setSampleRate, setMode, computeCoefficients and reset before processing. */
class RiaaFilter
{
public:
    RiaaFilter() = default;

    void setSampleRate (float rate) { sampleRate = rate; }
    void setMode (int m) { mode = m; }
    /** The fixed table rows at 44100 and 48000 Hz; for every other rate coefficients designed for that rate. */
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

    /** The gain of the current coefficients at a frequency in Hz. */
    double getMagnitude (double frequency) const;

    /** The standard RIAA playback curve (time constants 3180, 318 and 75 microseconds) as a gain, 1 at 1 kHz. */
    static double playbackCurveGain (double frequency);

    /** The table: 11 rates x 2 modes x (b0, b1, b2, a1, a2). */
    static constexpr int numTableRates = 11;
    static const int tableRates[numTableRates];
    static const double coefficientTable[numTableRates * 2 * 5];

private:
    void designPlayback (double rate);
    void invert();

    float sampleRate = 0.0f;
    int mode = 1;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    double w1 = 0.0, w2 = 0.0;
};
