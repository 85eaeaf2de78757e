#pragma once

#include <JuceHeader.h>

//==============================================================================
/** The progress window that copies or moves one file (no progress bar). Cancel stops a copy between two chunks:
    its partial contents go, and the target and the source of a move stay as they were. */
class FileCopyWindow : public juce::ThreadWithProgressWindow
{
public:
    FileCopyWindow (const juce::File& source, const juce::File& target, bool move);
    ~FileCopyWindow() override;

    void run() override;

    /** What the copy or move came to once the window has closed: its failure's message is the cause. */
    juce::Result result = juce::Result::fail ("the copy did not run");

private:
    juce::File source, target;
    bool move = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileCopyWindow)
};
