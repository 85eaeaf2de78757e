#pragma once

#include <JuceHeader.h>

/** The name of the album folder: the artist and " - " followed by the album, each made a legal file name. A part
    that is empty or made only of dots and spaces is left out, so that no part ever names "." or "..". The name is
    cut to 255 bytes of UTF-8 (the longest file name the file system takes), the album first. "" when both parts
    are left out. */
juce::String albumFolderName (const juce::String& artist, const juce::String& album);
