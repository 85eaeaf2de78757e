/*
 * Lets the base class paint the button first, then lays a rounded orange layer over it, at 0.2
 * opacity while on and fully transparent otherwise.
 */
#include "ui/widgets/TwoStateButton.h"

TwoStateButton::TwoStateButton (const juce::String& name) : juce::TextButton (name, {}) {}

TwoStateButton::~TwoStateButton() = default;

void TwoStateButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    juce::TextButton::paintButton (g, isMouseOverButton, isButtonDown);

    g.setColour (overlayColour.withAlpha (on ? 0.2f : 0.0f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 50.0f);
}
