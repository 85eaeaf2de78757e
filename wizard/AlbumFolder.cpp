#include "wizard/AlbumFolder.h"

#include "base/FileRules.h"

namespace
{
    const juce::String albumSeparator (" - ");

    juce::String withoutDotsOnly (const juce::String& part)
    {
        return part.containsOnly (". ") ? juce::String() : part;
    }
}

juce::String albumFolderName (const juce::String& artist, const juce::String& album)
{
    auto artistPart = withoutDotsOnly (juce::File::createLegalFileName (artist));
    auto albumText = withoutDotsOnly (juce::File::createLegalFileName (album));

    const int artistBytes = (int) artistPart.getNumBytesAsUTF8();
    const int roomForAlbum = maxFileNameBytes - artistBytes - (int) albumSeparator.getNumBytesAsUTF8();

    if (albumText.isNotEmpty() && (int) albumText.getNumBytesAsUTF8() > roomForAlbum)
        albumText = roomForAlbum > 0 ? withoutDotsOnly (cutToUtf8Bytes (albumText, roomForAlbum)) : juce::String();

    if (artistBytes > maxFileNameBytes)
        artistPart = withoutDotsOnly (cutToUtf8Bytes (artistPart, maxFileNameBytes));

    return albumText.isEmpty() ? artistPart : artistPart + albumSeparator + albumText;
}
