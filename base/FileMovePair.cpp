#include "FileMovePair.h"
#include "Prompts.h"

juce::String FileMovePair::chooseOtherTarget (Prompts& prompts)
{
    const auto chosen = prompts.chooseFileToSave ("Save elsewhere", target, {}, true);

    if (chosen == juce::File())
        return {};

    target = chosen;

    // A move that fails leaves the source where it was and counts as a cancel.
    if (source.existsAsFile() && ! source.moveFileTo (chosen))
        return {};

    return chosen.getFullPathName();
}
