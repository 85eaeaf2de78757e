#include "FileMovePair.h"
#include "Prompts.h"
#include "FileRules.h"

juce::String FileMovePair::chooseOtherTarget (Prompts& prompts)
{
    const auto chosen = prompts.chooseFileToSave ("Save elsewhere", target, {}, true);

    if (chosen == juce::File())
        return {};

    target = chosen;

    // The checked move (across file systems the source goes only once its copy is whole). One that fails
    // leaves the source where it was, says why and counts as a cancel.
    if (source.existsAsFile())
    {
        if (const auto moved = copyOrMoveFile (source, chosen, true); moved.failed())
        {
            showErrorMessage (textWithReason (juce::translate ("An error occured when trying to move the track"),
                                              moved.getErrorMessage()),
                              prompts);
            return {};
        }
    }

    return chosen.getFullPathName();
}
