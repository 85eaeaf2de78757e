#pragma once

#include <JuceHeader.h>

class AppModel;
class Prompts;

/** The name of the album folder: the artist and " - " followed by the album, each made a legal file name. A part
    that is empty or made only of dots and spaces is left out, so that no part ever names "." or "..". The name is
    cut to 255 bytes of UTF-8 (the longest file name the file system takes), the album first. "" when both parts
    are left out. */
juce::String albumFolderName (const juce::String& artist, const juce::String& album);

/** Where the album-folder step leaves the wizard. */
enum class AlbumFolderOutcome
{
    goOn, /**< on to the capture page */
    stayOnAlbumPage
};

/** The album-folder step on Next from the album page: the output folder becomes the capture root again, then, when
    the album data names a folder, the user is asked to use it (it exists) or to create it (it does not); the
    answer decides whether the output folder becomes the album folder and whether the wizard goes on. A folder
    that cannot be created is reported and keeps the wizard on the album page. */
AlbumFolderOutcome runAlbumFolderStep (AppModel& model, Prompts& prompts);
