#pragma once

#include <JuceHeader.h>

#include "platform/lame_enc/LameEncInterface.h"

/** The MP3 encoder library (lame_enc.so), loaded at run time for each MP3 conversion and released at its end.

    The handle is process-wide: the conversions run modally, one at a time, so the library is never used by two
    threads at once. */
namespace LameEncoder
{
    /** The five entry points that a usable library offers. */
    struct EntryPoints
    {
        BeInitStreamFunction initStream = nullptr;
        BeEncodeChunkFunction encodeChunk = nullptr;
        BeDeinitStreamFunction deinitStream = nullptr;
        BeCloseStreamFunction closeStream = nullptr;
        BeWriteInfoTagFunction writeInfoTag = nullptr;
    };

    /** True for a path the library may be loaded from: absolute and naming an existing regular file (or a link
        to one). No search of the system's library path takes place. */
    bool isUsableLibraryPath (const juce::String& path);

    /** Loads the library unless one is held already (then true at once). A library that cannot be loaded, or
        that lacks one of the five entry points, is refused: false, and nothing stays loaded. */
    bool load (const juce::File& library);

    /** The entry points of the library held, or nullptr. */
    const EntryPoints* get();

    /** Releases the library held (nothing when none is). */
    void release();

    bool isLoaded();
}
