#include <JuceHeader.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    // The program's application object makes JUCE install X error handlers that ignore what a bare display
    // without a window manager provokes (properties named by atoms only a window manager creates). Test binaries
    // have no application object, so they install the same kind of handler before any window opens.
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }

    /** JUCE reports a failed jassert and, at exit, a leaked object through the current logger. During a test case
        that is a failure of the case; after the last case (the leak detector runs as the binary exits) the binary
        exits with status 1. Everything else goes to stderr as JUCE would print it. */
    class FailingLogger : public juce::Logger
    {
    public:
        void logMessage (const juce::String& message) override
        {
            std::fprintf (stderr, "%s\n", message.toRawUTF8());
            std::fflush (stderr);

            if (! message.startsWith ("JUCE Assertion failure"))
                return;

            if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
                ADD_FAILURE() << message;
            else
                std::_Exit (1);
        }
    };
}

// Every test binary starts JUCE's GUI side (message manager, desktop) with the look the program uses.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Listing the cases (CTest's discovery, at build time) needs neither a display nor JUCE.
    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    // Never deleted: the leak detector reports while the binary's statics are destroyed.
    juce::Logger::setCurrentLogger (new FailingLogger());

    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel_V2 lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const int result = RUN_ALL_TESTS();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return result;
}
