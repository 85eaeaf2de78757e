#include "support/TestSupport.h"
#include "support/ProgressWindowWatcher.h"

#include <cstdlib>

#include "processing/TrackFilters.h"

using namespace testing_support;

namespace
{
    bool applyWithWindow (const juce::File& in, const juce::File& out, int denoise, int declick, bool normalize)
    {
        TrackFilters filters;
        return filters.applyFilters (in, out, denoise, declick, normalize);
    }

    // The parent sets these environment variables for its child; without them the child test skips
    // itself.
    const char* const childInput = "SULCORA_FILTER_CHILD_INPUT";
    const char* const childOutput = "SULCORA_FILTER_CHILD_OUTPUT";
}

TEST (FiltersProgressThread, RunsBehindItsWindowOnPathsOfAnyCharacters)
{
    TempFolder temp;
    ScriptedPrompts prompts;
    const auto in = temp.file (juce::CharPointer_UTF8 ("Pi\xc3\xa8"
                                                       "ce \xc3\xa9t\xc3\xa9.wav"));
    const auto out = temp.file (juce::CharPointer_UTF8 ("\xe6\x97\xa5 filtr\xc3\xa9"
                                                        "e.wav")); // beyond Latin-1 too
    ASSERT_TRUE (writeWav (in, makeTone (2, 44100 * 20, 440.0, 44100.0, 0.4f), 44100.0));

    ProgressWindowWatcher watcher (false);
    EXPECT_TRUE (applyWithWindow (in, out, 20, 20, true));
    EXPECT_TRUE (watcher.seen());
    EXPECT_EQ (watcher.titles, juce::StringArray ("Applying filters..."));
    EXPECT_EQ (watcher.buttons, juce::StringArray ("Cancel"));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (readAudio (out).getNumSamples(), 44100 * 20);
    EXPECT_TRUE (prompts.records.empty());
}

TEST (FiltersProgressThread, CancelInTheWindowDeletesTheOutput)
{
    TempFolder temp;
    ScriptedPrompts prompts;
    const auto in = temp.file ("in.wav"), out = temp.file ("out.wav");
    ASSERT_TRUE (writeWav (in, makeTone (2, 44100 * 240, 440.0, 44100.0, 0.4f), 44100.0));
    const auto size = in.getSize();

    ProgressWindowWatcher watcher (true);
    EXPECT_FALSE (applyWithWindow (in, out, 20, 20, true));
    EXPECT_TRUE (watcher.seen());
    EXPECT_FALSE (out.exists());
    EXPECT_EQ (in.getSize(), size);
    EXPECT_TRUE (prompts.records.empty());
}

TEST (FiltersProgressThread, WriteFailureUnderAFileSizeLimitLeavesNoOutput)
{
    // The run goes on in a child process whose file size limit (in 512- or 1024-byte blocks, depending on the
    // shell) lets the header and a few blocks through; SIGXFSZ is ignored so that the write fails instead.
    TempFolder temp;
    const auto in = temp.file ("in.wav"), out = temp.file ("out.wav");
    ASSERT_TRUE (writeWav (in, makeTone (2, 44100 * 10, 440.0, 44100.0, 0.4f), 44100.0));

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::String output;
    const int status =
        runCommand ("ulimit -f 200; trap '' XFSZ; " + juce::String (childInput) + "='" + in.getFullPathName() + "' "
                        + childOutput + "='" + out.getFullPathName() + "' exec '" + self.getFullPathName()
                        + "' --gtest_filter=FiltersProgressThreadChild.*",
                    &output);

    EXPECT_EQ (status, 0) << output;
    EXPECT_TRUE (output.contains ("RESULT 0")) << output;
    EXPECT_TRUE (output.contains ("PROMPT Sulcora : Error|Error while writing output file\nfile too large")) << output;
    EXPECT_FALSE (output.contains ("PROMPT Sulcora : Error|Error while opening")) << output;
    EXPECT_FALSE (out.exists());
}

TEST (FiltersProgressThreadChild, RunUnderTheParentsLimits)
{
    const char* in = std::getenv (childInput);
    const char* out = std::getenv (childOutput);

    if (in == nullptr || out == nullptr)
        GTEST_SKIP() << "only run as the child of the file-size-limit test";

    ScriptedPrompts prompts;
    // Prints each prompt in the form the parent searches for, title and text separated by a bar.
    prompts.onPrompt = [] (const PromptRecord& record)
    { std::printf ("PROMPT %s|%s\n", record.title.toRawUTF8(), record.text.toRawUTF8()); };
    prompts.answer (0); // the one error box expected; any other prompt fails the child
    const bool done = applyWithWindow (juce::File (in), juce::File (out), 20, 20, true);
    std::printf ("RESULT %d\n", done ? 1 : 0);
    std::fflush (stdout);
}
