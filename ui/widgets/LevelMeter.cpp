#include "ui/widgets/LevelMeter.h"

LevelMeter::LevelMeter() : juce::Component ("Slider Field Component") {}

LevelMeter::~LevelMeter() = default;

void LevelMeter::setLevel (float value)
{
    level = juce::jlimit (0.0f, 1.0f, value);
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colours::lightgrey);

    g.setGradientFill (gradient);
    const int top = (int) ((1.0f - level) * (float) h);
    g.fillRect (0, top, w, h);

    juce::LookAndFeel_V2::drawBevel (g, 0, 0, w, h, 2, juce::Colour (100, 100, 100), juce::Colours::white, false);
}
