// The one time text of sample positions.
#include "support/TestSupport.h"
#include "base/TimeText.h"

TEST (TimeText, AtTheRateOfTheSamplesItCounts)
{
    struct Case
    {
        juce::int64 samples;
        double rate;
        const char* text;
    };
    const Case cases[] = {
        { 0, 44100.0, "0.00" },
        { 44100, 44100.0, "1.00" },
        { 60 * 44100, 44100.0, "1:00.00" },
        { 125 * 44100 + 27342, 44100.0, "2:05.62" },
        { 125 * 44100 + 11025, 44100.0, "2:05.25" },
        { 59 * 44100 + 44055, 44100.0, "59.99" }, // 59.999 s: hundredths are truncated
        { 600 * 44100, 44100.0, "10:00.00" },
        { 3600 * 44100, 44100.0, "60:00.00" }, // minutes are not wrapped into hours
        { 65 * 48000 + 24000, 48000.0, "1:05.50" },
        { 5 * 22050 + 1543, 22050.0, "5.06" },
        { 12345, 0.0, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatSampleTime (c.samples, c.rate), juce::String (c.text)) << c.samples << " at " << c.rate;
}
