// End to end: the real program under the test display, driven with xdotool like a user would.
#include "ProgramDriver.h"

using namespace program_driver;

//==============================================================================
TEST_F (ProgramRun, HelpNextBackAndCancelThenTheSettingsOnDisk)
{ // A seeded settings file: the run must leave a readable file with the user's values.
    const auto settings = juce::File ("~/.config/Norvale/Sulcora.settings");
    ASSERT_FALSE (settings.exists()) << "a fresh HOME";
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                           "  <VALUE name=\"threshold\" val=\"-40\"/>\n"
                                           "  <VALUE name=\"outputformat\" val=\"6\"/>\n"
                                           "  <VALUE name=\"keep_waves\" val=\"1\"/>\n</PROPERTIES>\n"));

    Program program;
    const auto window = startAndFindWindow (program);
    ASSERT_TRUE (window.isNotEmpty());
    // The window may be seen by its title a moment before the window manager side has its final size.
    const auto geometry = [&] { return run ("xdotool getwindowgeometry " + window + " | grep Geometry"); };
    EXPECT_TRUE (pollUntil ([&] { return geometry() == "Geometry: 435x380"; })) << geometry();

    ASSERT_TRUE (clickForAlert (window, FrameButton::help, "Help"));
    EXPECT_TRUE (answerAlert ("Help", "Return"));

    EXPECT_TRUE (clickForTitle (window, FrameButton::next, "Sulcora -- Page 2 / 7"));
    EXPECT_TRUE (clickForTitle (window, FrameButton::back, firstPage));

    // Cancel, then "cancel" in the question: the wizard stays, and answers the next click.
    ASSERT_TRUE (clickForAlert (window, FrameButton::cancel, "Quit Sulcora"));
    EXPECT_TRUE (answerAlert ("Quit Sulcora", "Escape"));

    // Cancel, then "ok": the program ends.
    ASSERT_TRUE (clickForAlert (window, FrameButton::cancel, "Quit Sulcora"));
    EXPECT_EQ (program.exitCode (0), -1) << "still running after the first answer";
    EXPECT_TRUE (answerAlert ("Quit Sulcora", "Return"));
    EXPECT_EQ (program.exitCode(), 0);

    ASSERT_TRUE (settings.existsAsFile());
    const auto xml = juce::parseXML (settings);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    juce::PropertiesFile::Options options;
    juce::PropertiesFile read (settings, options);
    EXPECT_EQ (read.getIntValue ("threshold"), -40);
    EXPECT_EQ (read.getIntValue ("outputformat"), 6);
    EXPECT_TRUE (read.getBoolValue ("keep_waves"));
}

TEST_F (ProgramRun, ASecondStartEndsAtOnceAndACloseRequestQuits)
{
    Program first;
    const auto window = startAndFindWindow (first);
    ASSERT_TRUE (window.isNotEmpty());

    Program second;
    ASSERT_TRUE (second.started);
    EXPECT_EQ (second.exitCode(), 0);
    auto windows = findWindows ("Sulcora -- Page [0-9] / 7");
    windows.removeEmptyStrings();
    EXPECT_EQ (windows.size(), 1) << "the second start shows nothing";
    // The first one stays: it still answers a click after the second start has ended.
    EXPECT_TRUE (clickForTitle (window, FrameButton::next, pageTitle (2)));
    EXPECT_EQ (first.exitCode (0), -1);

    display.requestClose (window);
    EXPECT_EQ (first.exitCode(), 0);
}

TEST_F (ProgramRun, ACloseRequestWhileAnAlertIsUpQuits)
{
    Program program;
    const auto window = startAndFindWindow (program);
    ASSERT_TRUE (window.isNotEmpty());
    ASSERT_TRUE (clickForAlert (window, FrameButton::cancel, "Quit Sulcora"));

    display.requestClose (window);
    EXPECT_EQ (program.exitCode(), 0);
    EXPECT_TRUE (waitForNoWindow ("Quit Sulcora"));
}
