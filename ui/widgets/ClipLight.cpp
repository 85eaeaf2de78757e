#include "ui/widgets/ClipLight.h"

ClipLight::ClipLight() = default;

ClipLight::~ClipLight() = default;

void ClipLight::setOn (bool shouldBeOn)
{
    on = shouldBeOn;
    repaint();
}

void ClipLight::paint (juce::Graphics& g)
{
    if (on)
        juce::LookAndFeel_V2::drawGlassSphere (g, 0.0f, 0.0f, 14.0f, juce::Colours::red, 0.5f);
    else
        g.fillAll (juce::Colours::lightgrey);
}
