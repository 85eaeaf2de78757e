#pragma once

#include <JuceHeader.h>

/** Copies or moves a file onto target, replacing an existing target only once the new contents are complete: they
    are first put in a hidden sibling of the target and then renamed over it, so a failure leaves the target as
    it was (and, for a move, the source in place). A move within one file system is a rename; across file systems
    the source is deleted only after its copy has replaced the target. Copying or moving a file onto its own path
    succeeds and leaves it alone. */
bool copyOrMoveFile (const juce::File& source, const juce::File& target, bool move);

/** A hidden sibling of the target that does not exist yet, for a result to be written into before it replaces the
    target (so that a failed run leaves the target as it was, and nothing that stood there before is taken for the
    result). */
juce::File makeStagingFileFor (const juce::File& target);

/** Renames the finished staging file over the target in one step (an existing target is replaced). */
bool replaceWithStagingFile (const juce::File& staging, const juce::File& target);

//==============================================================================
/** The progress window that copies or moves one file (no progress bar). Once started the work runs to its end:
    Cancel is ignored, and the window waits for the thread without a time limit. */
class CopyMyFile : public juce::ThreadWithProgressWindow
{
public:
    CopyMyFile (const juce::File& source, const juce::File& target, bool move);
    ~CopyMyFile() override;

    void run() override;

    bool succeeded = false;

private:
    juce::File source, target;
    bool move = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CopyMyFile)
};
