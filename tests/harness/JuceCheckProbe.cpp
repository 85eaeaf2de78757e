#include <JuceHeader.h>
#include <gtest/gtest.h>

// Cases that break JUCE's checks on purpose, in a binary CTest does not run: the harness tests run it and look at
// how it ends.
namespace
{
    struct Leaky
    {
        int value = 0;
        JUCE_LEAK_DETECTOR (Leaky)
    };
}

TEST (JuceCheckProbe, HitsAnAssertion)
{
    jassertfalse;
}

TEST (JuceCheckProbe, LeaksAnObject)
{
    auto* leaked = new Leaky();
    leaked->value = 1;
}

TEST (JuceCheckProbe, Passes)
{
    jassert (true);
}
