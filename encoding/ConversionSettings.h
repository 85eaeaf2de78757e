#pragma once

#include <JuceHeader.h>
#include <functional>

#include "encoding/OutputFormat.h"

/** Gives a text of the program in the user's language (or the text itself). */
using TextTranslator = std::function<juce::String (const juce::String&)>;

/** The album data a result carries: in its tags, or in its media-library entry with the covers. */
struct AlbumTags
{
    juce::String album, artist, year, genre;
    juce::File frontCover, backCover;
};

/** The user's MP3 choices: where the library lies, VBR or constant bit rate, and the quality (the VBR level, 10
    standing for level 0, or the bit rate in kbit/s). */
struct LameSettings
{
    juce::File library;
    bool vbr = true;
    int quality = 2;
};

/** What a conversion needs of the project, handed to the converter by whoever starts it (the caller takes it from
    the model and changes what this one conversion needs), so that no conversion reads or changes the model. */
struct ConversionSettings
{
    /** The output format; a media-library conversion asks for its encoder. */
    int outputFormat = OutputFormat::wav;
    /** A decode to WAV: the media library's result keeps its plain name. */
    bool decoding = false;
    /** The folder the media library's result goes to under its final name; "" leaves it where it was converted. */
    juce::String encodeDestination;
    /** The track's number in the list (from 1): its name's number and its media-library entry's. */
    int trackNumber = 0;
    bool addTrackNumbers = true;
    AlbumTags tags;
    LameSettings lame;
    /** The progress windows' titles go through it. */
    TextTranslator translator = [] (const juce::String& text) { return text; };

    juce::String translate (const juce::String& text) const { return translator (text); }

    /** These settings for a decode to WAV at exactly the path given: the WAV encoder, the plain name, no move. */
    ConversionSettings forDecode() const
    {
        auto decode = *this;
        decode.outputFormat = OutputFormat::wav;
        decode.decoding = true;
        decode.encodeDestination = {};
        return decode;
    }
};
