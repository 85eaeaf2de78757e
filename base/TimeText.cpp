#include "base/TimeText.h"

juce::String formatSampleTime (juce::int64 samples, double sampleRate)
{
    const auto r = (juce::int64) sampleRate;

    if (r < 1)
        return {};

    const auto s = samples / r;
    const auto cc = (int) ((double) (samples % r) / sampleRate * 100.0);
    const auto m = s / 60;
    const auto s2 = s % 60;

    juce::String text;

    if (m > 0)
        text << juce::String (m) << ":" << (s2 <= 9 ? "0" : "");

    text << juce::String (s2) << "." << (cc <= 9 ? "0" : "") << juce::String (cc);
    return text;
}
