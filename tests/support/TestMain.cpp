#include <JuceHeader.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>

namespace
{
    // The program's application object makes JUCE install X error handlers that ignore what a bare display
    // without a window manager provokes (properties named by atoms only a window manager creates). Test binaries
    // have no application object, so they install the same kind of handler before any window opens.
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }
}

// Every test binary starts JUCE's GUI side (message manager, desktop) with the look the program uses.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel_V2 lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const int result = RUN_ALL_TESTS();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return result;
}
