/*
 * Finds the peak in chunks of 1048576 samples, so that progress is reported per chunk, then scales
 * the buffer in place in a second pass.
 */
#include "Normaliser.h"

#include <cmath>

float Normaliser::normalise (float* samples, juce::int64 count, const std::function<void (double)>& progress)
{
    constexpr juce::int64 progressStep = 1 << 20;

    if (progress)
        progress (0.0);

    float peak = 0.0f;

    for (juce::int64 start = 0; start < count; start += progressStep)
    {
        const auto end = juce::jmin (count, start + progressStep);

        for (auto i = start; i < end; ++i)
            peak = juce::jmax (peak, std::abs (samples[i]));

        if (progress)
            progress ((double) end / (double) count);
    }

    // An empty or silent buffer has peak 0, and 0 / 0 would fill it with NaN.
    if (peak > 0.0f)
        for (juce::int64 i = 0; i < count; ++i)
            samples[i] = samples[i] / peak;

    return peak;
}
