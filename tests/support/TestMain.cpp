#include <JuceHeader.h>
#include <gtest/gtest.h>

// Every test binary starts JUCE's GUI side (message manager, desktop) with the look the program uses.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel_V2 lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const int result = RUN_ALL_TESTS();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return result;
}
