#include <JuceHeader.h>
#include <gtest/gtest.h>

// The test build keeps JUCE's checks on and the test main turns them into failures: a jassert fails its case, and
// an object still alive at exit fails the binary.
namespace
{
    struct Outcome
    {
        juce::String output;
        int exitCode = -1;
    };

    Outcome runProbe (const juce::String& testCase)
    {
        juce::ChildProcess probe;
        Outcome outcome;

        if (! probe.start (juce::StringArray { SULCORA_JUCE_CHECK_PROBE, "--gtest_filter=JuceCheckProbe." + testCase }))
            return outcome;

        outcome.output = probe.readAllProcessOutput();
        probe.waitForProcessToFinish (60000);
        outcome.exitCode = (int) probe.getExitCode();
        return outcome;
    }
}

TEST (JuceChecks, AnAssertionFailsTheCaseAndALeakFailsTheBinary)
{
    struct Case
    {
        const char* testCase;
        int exitCode;
        const char* said;
    };
    const Case cases[] = {
        { "Passes", 0, "[  PASSED  ] 1 test" },
        { "HitsAnAssertion", 1, "[  FAILED  ] JuceCheckProbe.HitsAnAssertion" },
        { "LeaksAnObject", 1, "Leaked objects detected: 1 instance(s) of class Leaky" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.testCase);
        const auto outcome = runProbe (c.testCase);
        EXPECT_EQ (outcome.exitCode, c.exitCode) << outcome.output;
        EXPECT_TRUE (outcome.output.contains (c.said)) << outcome.output;
    }
}
