#pragma once

#include <JuceHeader.h>
#include <functional>

/** Scales a whole sample buffer so that its largest absolute value becomes 1. */
struct Normaliser
{
    /** Scans every sample for the peak, reporting the fraction scanned, then divides every sample by the peak.
        A silent buffer (peak 0) is left as it is. Returns the peak found. */
    static float normalise (float* samples, juce::int64 count, const std::function<void (double)>& progress = {});
};
