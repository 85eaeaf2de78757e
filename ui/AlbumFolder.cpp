/*
 * Cleans artist and album separately, measures both in UTF-8 bytes, and fits the album into what
 * the artist leaves free.
 */
#include "ui/AlbumFolder.h"

namespace
{
    constexpr int maxNameBytes = 255;
    const juce::String albumSeparator (" - ");

    juce::String withoutDotsOnly (const juce::String& part)
    {
        return part.containsOnly (". ") ? juce::String() : part;
    }

    /** The longest start of the text that fits in the given number of UTF-8 bytes, cut between characters. */
    juce::String cutToBytes (const juce::String& text, int maxBytes)
    {
        int bytes = 0, characters = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p, ++characters)
        {
            // The break skips ++characters, so the character that overflows is not counted: "aé"
            // cut to 2 bytes gives "a".
            bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (*p);
            if (bytes > maxBytes)
                break;
        }

        return text.substring (0, characters);
    }
}

juce::String albumFolderName (const juce::String& artist, const juce::String& album)
{
    auto artistPart = withoutDotsOnly (juce::File::createLegalFileName (artist));
    auto albumText = withoutDotsOnly (juce::File::createLegalFileName (album));

    const int artistBytes = (int) artistPart.getNumBytesAsUTF8();
    // An artist of 100 bytes leaves 255 - 100 - 3 = 152; from 252 bytes on, the album is dropped
    // whole.
    const int roomForAlbum = maxNameBytes - artistBytes - (int) albumSeparator.getNumBytesAsUTF8();

    // A cut can leave only dots and spaces, hence the second filtering.
    if (albumText.isNotEmpty() && (int) albumText.getNumBytesAsUTF8() > roomForAlbum)
        albumText = roomForAlbum > 0 ? withoutDotsOnly (cutToBytes (albumText, roomForAlbum)) : juce::String();

    // The album is already empty here, so the artist may take all 255 bytes.
    if (artistBytes > maxNameBytes)
        artistPart = withoutDotsOnly (cutToBytes (artistPart, maxNameBytes));

    return albumText.isEmpty() ? artistPart : artistPart + albumSeparator + albumText;
}
