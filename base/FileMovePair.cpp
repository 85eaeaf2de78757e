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

char* toNewCharArray (const juce::String& text)
{
    const auto length = (size_t) text.length();
    auto* chars = new char[length + 1];
    size_t i = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        chars[i++] = (char) (*p & 0xff);

    chars[length] = 0;
    return chars;
}
