#pragma once

#include "MediaLibrary.h"
#include "ITunesAutomation.h"

namespace media_library
{
    /** Writes an entry's artist, album, name, genre, track number and year into its file: MP4 atoms for .m4a,
        ID3v2 for .mp3, .wav and .aif(f), the generic tag for anything else TagLib knows. */
    ItResult writeTags (const TrackEntry& entry);

    /** Adds an image (JPEG or PNG, told by its bytes) to the file's artwork: the first picture as the front cover,
        later ones as back covers. E_INVALIDARG for something that is not a readable image file. */
    ItResult addArtwork (const TrackEntry& entry, const std::string& imagePath);
}
