#pragma once

#include <JuceHeader.h>

/** The clip light of the capture page: a red glass ball while a shown level is above full scale, else nothing on
    light grey. */
class ClipLight : public juce::Component, public juce::ChangeBroadcaster
{
public:
    ClipLight();
    ~ClipLight() override;

    /** Lights or clears the light; repaints. */
    void setOn (bool shouldBeOn);
    bool isOn() const { return on; }

    void paint (juce::Graphics& g) override;

private:
    bool on = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipLight)
};
