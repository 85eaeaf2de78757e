#pragma once

#include <JuceHeader.h>

/** The time text of a sample position, counted at the rate of the samples it counts: "s.cc" below a minute, else
    "m:ss.cc" (the minutes are not wrapped into hours); hundredths are truncated. An empty text when the rate is
    below 1 Hz. The capture status, the seek slider and the split status all show their times this way. */
juce::String formatSampleTime (juce::int64 samples, double sampleRate);
