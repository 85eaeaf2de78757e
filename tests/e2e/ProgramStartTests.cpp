/*
 * Runs the program through env with three display settings, without a window or the X helpers, and
 * compares its output and exit status with what each case expects.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

// The program started where it cannot open a window says so in one line and ends with status 1.
TEST (ProgramStart, WithoutADisplayItSaysSoInOneLineAndExitsWithOne)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Sulcora");
    ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray environment; // env's arguments before the program
        const char* said;
    };
    const Case cases[] = {
        { "DISPLAY unset", { "-u", "DISPLAY" }, "Sulcora: no X display (DISPLAY is not set)\n" },
        { "DISPLAY empty", { "DISPLAY=" }, "Sulcora: no X display (DISPLAY is not set)\n" },
        { "a display that is not there", { "DISPLAY=:65000" }, "Sulcora: cannot open the X display \":65000\"\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // env applies its arguments, then becomes the program, so the exit code read below is the
        // program's own.
        juce::StringArray command { "env" };
        command.addArray (c.environment);
        command.add (program.getFullPathName());

        juce::ChildProcess child;
        ASSERT_TRUE (child.start (command));
        // Reading to the end comes before the wait, so the child cannot block on a full pipe.
        const auto output = child.readAllProcessOutput();
        ASSERT_TRUE (child.waitForProcessToFinish (30000));
        EXPECT_EQ ((int) child.getExitCode(), 1);
        EXPECT_EQ (output, c.said);
    }
}
