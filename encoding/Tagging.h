#pragma once

#include <JuceHeader.h>

#include "encoding/ConversionSettings.h"

#include <vector>

/** Writes the album data into a finished Ogg Vorbis, FLAC or MP3 file with TagLib: title, album, artist, year,
    genre and track number, every text as UTF-8. Files of the media-library formats (tagged by the media library,
    told by the settings' output format) and files TagLib cannot open are left as they are. A year that is not a
    positive number is written as 0; an empty field of the album data leaves the file's own tag as it is. The tags
    are written into a copy that replaces the file once it is whole: a failure, with its cause, leaves the file as
    it was. */
juce::Result tagEncodedFile (const ConversionSettings& settings, const juce::String& title, const juce::File& file,
                             int trackNumber);

/** A cover whose copy failed, and why. */
struct CoverCopyFailure
{
    juce::File cover;
    juce::String cause;
};

/** Copies the front and back covers into the output folder as "Front" and "Back" with the cover's own
    extension, replacing older copies only with a whole new one. A cover that already is its copy is kept; a missing
    cover copies nothing. Returns the covers whose copy failed, each with its cause. */
std::vector<CoverCopyFailure> copyCoversToAlbumFolder (const AlbumTags& tags, const juce::String& folder);
