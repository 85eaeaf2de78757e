#pragma once

#include <JuceHeader.h>

/** A text button that can show an "on" state: the normal button look under a light orange overlay while on. */
class TwoStateButton : public juce::TextButton
{
public:
    explicit TwoStateButton (const juce::String& name);
    ~TwoStateButton() override;

    /** Stores the state without repainting; the caller repaints (or the next repaint shows it). */
    void setState (bool shouldBeOn) { on = shouldBeOn; }
    bool getState() const { return on; }

    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    bool on = false;
    juce::Colour overlayColour { juce::Colours::orange };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoStateButton)
};
