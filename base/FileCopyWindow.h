#pragma once

#include <JuceHeader.h>

//==============================================================================
/** The progress window that copies or moves one file (no progress bar). Once started the work runs to its end:
    Cancel is ignored, and the window waits for the thread without a time limit. */
class FileCopyWindow : public juce::ThreadWithProgressWindow
{
public:
    FileCopyWindow (const juce::File& source, const juce::File& target, bool move);
    ~FileCopyWindow() override;

    void run() override;

    bool succeeded = false;

private:
    juce::File source, target;
    bool move = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileCopyWindow)
};
