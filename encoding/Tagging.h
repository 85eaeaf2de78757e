#pragma once

#include <JuceHeader.h>

#include "encoding/ConversionSettings.h"

/** Writes the album data into a finished Ogg Vorbis, FLAC or MP3 file with TagLib: title, album, artist, year,
    genre and track number, every text as UTF-8. Files of the media-library formats (tagged by the media library,
    told by the settings' output format) and files TagLib cannot open are left as they are. A year that is not a
    positive number is written as 0; an empty field of the album data leaves the file's own tag as it is. False when
    TagLib could not save the file. */
bool tagEncodedFile (const ConversionSettings& settings, const juce::String& title, const juce::File& file,
                     int trackNumber);

/** Copies the front and back covers into the output folder as "Front" and "Back" with the cover's own
    extension, replacing older copies only with a whole new one. A cover that already is its copy is kept; a missing
    cover copies nothing. Returns the covers whose copy failed. */
juce::StringArray copyCoversToAlbumFolder (const AlbumTags& tags, const juce::String& folder);
