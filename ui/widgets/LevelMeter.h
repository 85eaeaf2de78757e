#pragma once

#include <JuceHeader.h>

/** A vertical level bar of the capture page, one per channel: a red-to-orange bar that rises from the bottom to the
    level set, inside a bevelled light-grey well. */
class LevelMeter : public juce::Component, public juce::ChangeBroadcaster
{
public:
    LevelMeter();
    ~LevelMeter() override;

    /** The level from 0 (empty) to 1 (full); values outside are limited to that range. Repaints. */
    void setLevel (float value);
    float getLevel() const { return level; }

    void paint (juce::Graphics& g) override;

private:
    // Fixed to the component, not to the bar: red near the top fading to orange further down.
    juce::ColourGradient gradient {
        juce::Colours::red.withAlpha (0.6f), 0.0f, 30.0f, juce::Colours::orange.withAlpha (0.4f), 0.0f, 100.0f, false
    };
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
