/*
 * Computes real-input transforms by merging half-complex spectra of growing length, and undoes the
 * same passes in reverse order for the inverse. The constructor builds the bit-reversal order and
 * the cosine tables that both directions read. From length 8 up, the passes alternate between the
 * caller's output and one shared scratch buffer, so an object can serve only one transform at a
 * time and input and output must be different arrays. Each inverse pass leaves out a factor of
 * 1/2, which adds up to N, and rescale() removes it.
 */
#include "RealFft.h"

#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
// Where this isn't defined, #if reads it as 0 and the scalar loops do the whole range.
#define SULCORA_FFT_SSE 1
#endif

namespace
{
#if SULCORA_FFT_SSE
    // Four lanes do exactly the scalar operations (IEEE single precision, same order), so results are the same.
    inline __m128 reversed (__m128 v)
    {
        return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3));
    }
    // Takes the address of the highest element, so lane 0 gets lastOfFour[0] and lane 3 gets
    // lastOfFour[-3]. This suits the indices that fall while i rises.
    inline __m128 loadReversed (const float* lastOfFour)
    {
        return reversed (_mm_loadu_ps (lastOfFour - 3));
    }
    inline void storeReversed (float* lastOfFour, __m128 v)
    {
        _mm_storeu_ps (lastOfFour - 3, reversed (v));
    }
#endif

    // Merges bin i of the half-length spectra A (even samples) and B (odd samples) into bins i and
    // n - i of the joint spectrum. Here n is half the group, not the transform length, and h is n
    // / 2. Ai and Bi hold negated imaginary parts, as does the output from I[1] upwards; I[-i] is
    // the real part of bin n - i.
    inline void forwardButterfly (const float* A, const float* B, const float* Ai, const float* Bi, float* R, float* I,
                                  const float* table, int h, int n, int i)
    {
        const float co = table[i];
        // The table holds cos (pi * i / n), so reading it backwards from h gives the sine of the
        // same angle; i starts at 1, which keeps h - i inside the table.
        const float si = table[h - i];
        float v = B[i] * co - Bi[i] * si;
        R[i] = A[i] + v;
        I[-i] = A[i] - v;
        v = B[i] * si + Bi[i] * co;
        I[i] = v + Ai[i];
        I[n - i] = v - Ai[i];
    }

    // Solves forwardButterfly for its inputs without halving: the sums and differences yield 2A
    // and 2B, with B turned back by the opposite angle. Every result is therefore twice the value
    // the forward pass started from.
    inline void inverseButterfly (const float* A, const float* B, float* R, float* S, float* Ri, float* Si,
                                  const float* table, int h, int n, int i)
    {
        R[i] = A[i] + B[-i];
        Ri[i] = B[i] - B[n - i];
        const float co = table[i];
        const float si = table[h - i];
        const float vr = A[i] - B[-i];
        const float vi = B[i] + B[n - i];
        S[i] = vr * co + vi * si;
        Si[i] = vi * co - vr * si;
    }

    /** The butterflies i = 1 .. h - 1 of one group of a forward pass. */
    inline void forwardGroup (const float* A, const float* B, const float* Ai, const float* Bi, float* R, float* I,
                              const float* table, int h, int n)
    {
        int i = 1;

#if SULCORA_FFT_SSE
        // The first three butterflies are done singly so that the vector loop starts at 4. As h is
        // a power of two of at least 4, that loop ends exactly at h: h = 16 gives starts 4, 8 and
        // 12.
        for (; i < 4 && i < h; ++i)
            forwardButterfly (A, B, Ai, Bi, R, I, table, h, n, i);

        for (; i + 4 <= h; i += 4)
        {
            const __m128 co = _mm_loadu_ps (table + i);
            const __m128 si = loadReversed (table + h - i);
            const __m128 a = _mm_loadu_ps (A + i), b = _mm_loadu_ps (B + i);
            const __m128 ai = _mm_loadu_ps (Ai + i), bi = _mm_loadu_ps (Bi + i);
            __m128 v = _mm_sub_ps (_mm_mul_ps (b, co), _mm_mul_ps (bi, si));
            _mm_storeu_ps (R + i, _mm_add_ps (a, v));
            storeReversed (I - i, _mm_sub_ps (a, v));
            v = _mm_add_ps (_mm_mul_ps (b, si), _mm_mul_ps (bi, co));
            _mm_storeu_ps (I + i, _mm_add_ps (v, ai));
            storeReversed (I + n - i, _mm_sub_ps (v, ai));
        }
#endif

        // Has work left only in a build without SSE.
        for (; i < h; ++i)
            forwardButterfly (A, B, Ai, Bi, R, I, table, h, n, i);
    }

    /** The butterflies i = 1 .. h - 1 of one group of an inverse pass. */
    inline void inverseGroup (const float* A, const float* B, float* R, float* S, float* Ri, float* Si,
                              const float* table, int h, int n)
    {
        int i = 1;

#if SULCORA_FFT_SSE
        for (; i < 4 && i < h; ++i)
            inverseButterfly (A, B, R, S, Ri, Si, table, h, n, i);

        for (; i + 4 <= h; i += 4)
        {
            const __m128 co = _mm_loadu_ps (table + i);
            const __m128 si = loadReversed (table + h - i);
            const __m128 a = _mm_loadu_ps (A + i), b = _mm_loadu_ps (B + i);
            const __m128 bMinus = loadReversed (B - i), bOther = loadReversed (B + n - i);
            _mm_storeu_ps (R + i, _mm_add_ps (a, bMinus));
            _mm_storeu_ps (Ri + i, _mm_sub_ps (b, bOther));
            const __m128 vr = _mm_sub_ps (a, bMinus);
            const __m128 vi = _mm_add_ps (b, bOther);
            _mm_storeu_ps (S + i, _mm_add_ps (_mm_mul_ps (vr, co), _mm_mul_ps (vi, si)));
            _mm_storeu_ps (Si + i, _mm_sub_ps (_mm_mul_ps (vi, co), _mm_mul_ps (vr, si)));
        }
#endif

        for (; i < h; ++i)
            inverseButterfly (A, B, R, S, Ri, Si, table, h, n, i);
    }
}

RealFft::RealFft (int n) : length (n)
{
    // Rounded, not truncated: the float value of log 2 is slightly too large, so the quotient for
    // 1024 falls just under 10.
    numBits = (int) std::floor (std::log ((double) n) / (double) (float) std::log (2.0) + 0.5);
    sqrt2Half = (float) (std::sqrt (2.0) * 0.5);

    // Bit-reversed indices, counted up with a reversed carry.
    bitReverse.assign ((size_t) n, 0);
    int r = 0;

    for (int i = 1; i < n; ++i)
    {
        // Adds 1 from the top bit downwards: a bit that flips to 0 passes the carry to the next
        // lower one. For n = 8 the order becomes 0, 4, 2, 6, 1, 5, 3, 7. The inner loop ends
        // because r has a zero bit left for every i below n.
        int bit = n / 2;
        r ^= bit;

        while ((r & bit) == 0)
        {
            bit >>= 1;
            r ^= bit;
        }

        bitReverse[(size_t) i] = r;
    }

    if (numBits > 3)
    {
        const double pi = 4.0 * (double) (float) std::atan (1.0);
        // The passes need 4 + 8 + ... + n / 4 entries, which add up to n / 2 - 4, or 508 for n =
        // 1024. Lengths up to 8 use no table.
        cosTable.assign ((size_t) (n / 2 - 4), 0.0f);

        for (int p = 3; p < numBits; ++p)
        {
            const int size = 1 << (p - 1);
            auto* table = cosTable.data() + (size - 4);

            // Covers a quarter turn without its end point: pass 3 holds the cosines of 0, 1/8, 2/8
            // and 3/8 of pi.
            for (int i = 0; i < size; ++i)
                table[i] = (float) std::cos ((double) i * pi / (double) (1 << p));
        }
    }

    if (numBits > 2)
        scratch.assign ((size_t) n, 0.0f);
}

//==============================================================================
void RealFft::forward (float* f, const float* x)
{
    switch (numBits)
    {
        case 0:
            f[0] = x[0];
            return;
        case 1:
            f[0] = x[0] + x[1];
            f[1] = x[0] - x[1];
            return;
        case 2:
            f[1] = x[0] - x[2];
            // Bin 1 has the imaginary part x[3] - x[1]; the layout stores it negated.
            f[3] = x[1] - x[3];
            f[0] = (x[0] + x[2]) + (x[1] + x[3]);
            f[2] = (x[0] + x[2]) - (x[1] + x[3]);
            return;
        default:
            break;
    }

    const int n = length;
    // The passes alternate between f and the scratch buffer so that the last one lands in f.
    float* d = (numBits & 1) != 0 ? scratch.data() : f;
    // For 1024 (10 bits), the first two passes write f, the third writes scratch, and the seven
    // remaining ones start and end in f.
    float* s = d == f ? scratch.data() : f;

    // The first two passes together, reading in bit-reversed order.
    for (int c = 0; c < n; c += 4)
    {
        const int r0 = bitReverse[(size_t) c], r1 = bitReverse[(size_t) c + 1];
        const int r2 = bitReverse[(size_t) c + 2], r3 = bitReverse[(size_t) c + 3];
        d[c + 1] = x[r0] - x[r1];
        d[c + 3] = x[r2] - x[r3];
        const float s0 = x[r0] + x[r1];
        const float s2 = x[r2] + x[r3];
        d[c] = s0 + s2;
        d[c + 2] = s0 - s2;
    }

    // The third pass, whose only twiddle is sqrt(2)/2.
    for (int c = 0; c < n; c += 8)
    {
        s[c] = d[c] + d[c + 4];
        s[c + 4] = d[c] - d[c + 4];
        // Bin 2 combines by a quarter turn, so it needs no arithmetic: the even half supplies its
        // real part and the odd half its negated imaginary part.
        s[c + 2] = d[c + 2];
        s[c + 6] = d[c + 6];
        float v = (d[c + 5] - d[c + 7]) * sqrt2Half;
        s[c + 1] = d[c + 1] + v;
        s[c + 3] = d[c + 1] - v;
        v = (d[c + 5] + d[c + 7]) * sqrt2Half;
        s[c + 5] = v + d[c + 3];
        s[c + 7] = v - d[c + 3];
    }

    const float* src = s;
    float* dst = d;

    // Each pass joins pairs of spectra of length 2^p into spectra twice as long, so the last one
    // has a single group of n entries.
    for (int p = 3; p < numBits; ++p)
    {
        const int groupHalf = 1 << p;
        const int h = groupHalf / 2;
        const float* table = cosinesOfPass (p);

        for (int c = 0; c < n; c += 2 * groupHalf)
        {
            const float* A = src + c;
            const float* B = A + groupHalf;
            const float* Ai = A + h;
            const float* Bi = Ai + groupHalf;
            float* R = dst + c;
            float* I = R + groupHalf;

            R[0] = A[0] + B[0];
            I[0] = A[0] - B[0];
            // The middle bin turns the odd half by exactly a quarter, so both values are plain
            // copies; the bins between 0 and h are left to forwardGroup().
            R[h] = A[h];
            I[h] = B[h];
            forwardGroup (A, B, Ai, Bi, R, I, table, h, groupHalf);
        }

        src = dst;
        dst = dst == f ? scratch.data() : f;
    }
}

void RealFft::inverse (const float* f, float* x)
{
    switch (numBits)
    {
        case 0:
            x[0] = f[0];
            return;
        case 1:
            x[0] = f[0] + f[1];
            x[1] = f[0] - f[1];
            return;
        case 2:
            x[0] = (f[0] + f[2]) + 2.0f * f[1];
            x[2] = (f[0] + f[2]) - 2.0f * f[1];
            x[1] = (f[0] - f[2]) + 2.0f * f[3];
            x[3] = (f[0] - f[2]) - 2.0f * f[3];
            return;
        default:
            break;
    }

    const int n = length;
    float* const buffer = scratch.data();
    // The passes run backwards; they alternate between x and the scratch buffer so that the third pass undone
    // writes into the scratch buffer and the last one into x.
    const float* src = f;
    // Neither choice is f, so the spectrum survives. For 10 bits the seven passes start and end in
    // x; for 3 bits there are none and the next step reads f itself.
    float* dst = (numBits & 1) != 0 ? buffer : x;

    for (int p = numBits - 1; p >= 3; --p)
    {
        const int groupHalf = 1 << p;
        const int h = groupHalf / 2;
        const float* table = cosinesOfPass (p);

        for (int c = 0; c < n; c += 2 * groupHalf)
        {
            const float* A = src + c;
            const float* B = A + groupHalf;
            float* R = dst + c;
            float* S = R + groupHalf;
            float* Ri = R + h;
            float* Si = Ri + groupHalf;

            R[0] = A[0] + B[0];
            S[0] = A[0] - B[0];
            // The forward pass merely copied these two, so they are doubled to match the factor of
            // 2 that the other bins gain.
            R[h] = 2.0f * A[h];
            S[h] = 2.0f * B[h];
            inverseGroup (A, B, R, S, Ri, Si, table, h, groupHalf);
        }

        src = dst;
        dst = dst == x ? buffer : x;
    }

    // The third pass undone, into the scratch buffer.
    const float* s = src;
    // The source is never the scratch buffer here. The result has to be in scratch because the
    // last step scatters into x and couldn't run in place.
    float* d = buffer;

    for (int c = 0; c < n; c += 8)
    {
        d[c] = s[c] + s[c + 4];
        d[c + 4] = s[c] - s[c + 4];
        d[c + 2] = 2.0f * s[c + 2];
        d[c + 6] = 2.0f * s[c + 6];
        d[c + 1] = s[c + 1] + s[c + 3];
        d[c + 3] = s[c + 5] - s[c + 7];
        const float vr = s[c + 1] - s[c + 3];
        const float vi = s[c + 5] + s[c + 7];
        d[c + 5] = (vr + vi) * sqrt2Half;
        d[c + 7] = (vi - vr) * sqrt2Half;
    }

    // The first two passes undone, writing in bit-reversed order.
    for (int c = 0; c < n; c += 4)
    {
        // Two passes in one step, so these outputs gain a factor of 4.
        const float b0 = d[c] + d[c + 2];
        const float b2 = d[c] - d[c + 2];
        const float b1 = 2.0f * d[c + 1];
        const float b3 = 2.0f * d[c + 3];
        x[bitReverse[(size_t) c]] = b0 + b1;
        x[bitReverse[(size_t) c + 1]] = b0 - b1;
        x[bitReverse[(size_t) c + 2]] = b2 + b3;
        x[bitReverse[(size_t) c + 3]] = b2 - b3;
    }
}

void RealFft::rescale (float* signal) const
{
    // Exact for a power of two: 1024 gives 0.0009765625.
    const float factor = (float) (1.0 / (double) length);

    for (int i = 0; i < length; ++i)
        signal[i] *= factor;
}
