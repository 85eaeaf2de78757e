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

/** A float sample as a 16-bit value: scaled, clipped and rounded to the nearest step (halves away from zero); NaN
    gives 0. JUCE's own float writers truncate instead. */
inline int floatToInt16 (float x, Int16Scale scale) noexcept
{
    if (std::isnan (x))
        return 0;

    const double scaled = scale == Int16Scale::times32767 ? juce::jlimit (-32767.0, 32767.0, (double) x * 32767.0)
                                                          : juce::jlimit (-32768.0, 32767.0, (double) x * 32768.0);
    return (int) std::lround (scaled);
}

/** The same value in the upper half of a 32-bit integer, the form JUCE's integer writers take. */
inline int floatToInt16Word (float x, Int16Scale scale) noexcept
{
    return floatToInt16 (x, scale) * 65536;
}
