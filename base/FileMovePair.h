#pragma once

#include <JuceHeader.h>

#include "base/Prompts.h"

/** A file to move and its proposed destination, with the "Save elsewhere" dialog that picks another one. */
struct FileMovePair
{
    explicit FileMovePair (const juce::File& targetFile) : target (targetFile) {}
    FileMovePair (const juce::File& sourceFile, const juce::File& targetFile) : source (sourceFile), target (targetFile)
    {
    }

    /** Asks for another target (through the given prompt handler, the one in use unless another is given); moves
        the source there when it exists. Returns the chosen path, or "" when the user cancels or the move fails. */
    juce::String chooseOtherTarget (Prompts& prompts = Prompts::get());

    juce::File source, target;
};
