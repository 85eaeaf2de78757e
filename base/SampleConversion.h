#pragma once

#include <JuceHeader.h>
#include <cmath>

/** The scale of a float to 16-bit conversion; every caller names the one it needs. */
enum class Int16Scale
{
    /** x 32767, clipped to +-32767: full scale maps to +-32767 (the capture, the filter run and the converters'
        floating-point sources). */
    times32767,
    /** x 32768, clipped to -32768..32767: a 16-bit source that was read as floats (value / 32768) comes back bit
        for bit (split, merge, speed correction). */
    times32768
};

/** A float times 32767 or a power of two, rounded to the nearest integer with halves away from zero: what
    std::llround gives for such a product (its sum with 0.5 is exact in a double), without a call into the maths
    library. */
inline juce::int64 roundScaledSample (double scaled) noexcept
{
    return (juce::int64) (scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
}

/** A float sample as a 16-bit value: scaled, clipped and rounded to the nearest step (halves away from zero); NaN
    gives 0. JUCE's own float writers truncate instead. */
inline int floatToInt16 (float x, Int16Scale scale) noexcept
{
    if (std::isnan (x))
        return 0;

    const double scaled = scale == Int16Scale::times32767 ? juce::jlimit (-32767.0, 32767.0, (double) x * 32767.0)
                                                          : juce::jlimit (-32768.0, 32767.0, (double) x * 32768.0);
    return (int) roundScaledSample (scaled);
}

/** The same value in the upper half of a 32-bit integer, the form JUCE's integer writers take. */
inline int floatToInt16Word (float x, Int16Scale scale) noexcept
{
    return floatToInt16 (x, scale) * 65536;
}

/** A float sample (full scale 1.0) as an integer of the given width (8 to 32 bits) in the upper bits of a 32-bit
    word, the form JUCE's integer readers give and writers take: x * 2^(bits - 1), clipped to the width's range
    and rounded to the nearest step (halves away from zero); NaN gives 0. At 16 bits it is floatToInt16Word with
    Int16Scale::times32768, so a sample read from a 16- or 24-bit file comes back bit for bit. */
inline int floatToIntWord (float x, int bits) noexcept
{
    if (std::isnan (x))
        return 0;

    const double full = (double) (1LL << (bits - 1));
    const auto value = roundScaledSample (juce::jlimit (-full, full - 1.0, (double) x * full));
    return (int) (value * (1LL << (32 - bits)));
}

/** A 32-bit word of a JUCE integer reader (the sample in its upper bits) rounded to the nearest step of a narrower
    width and kept in range. */
inline int roundIntWord (int word, int bits) noexcept
{
    if (bits >= 32)
        return word;

    const juce::int64 step = 1LL << (32 - bits);
    const auto rounded = ((juce::int64) word + step / 2) & ~(step - 1);
    return (int) juce::jmin (rounded, (juce::int64) 0x7fffffff & ~(step - 1));
}
