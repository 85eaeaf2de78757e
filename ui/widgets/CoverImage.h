#pragma once

#include <JuceHeader.h>
#include <functional>

/** Reads a cover image file (PNG or JPEG, recognised by its content) into an image; an invalid image when the
    file is not a regular file, is no such image, is damaged or is too large to hold.

    It calls libpng and libjpeg itself, with error handling that returns instead of going on: JUCE's own PNG and
    JPEG readers built on the system's libraries run past a decoding error and crash on a damaged file. */
namespace CoverImage
{
    /** The largest number of pixels read (8192 x 8192). */
    constexpr juce::int64 maxPixels = (juce::int64) 8192 * 8192;

    /** Asked between rows of a decode; true abandons it (the result is then an invalid image). */
    using StopCheck = std::function<bool()>;

    /** Reads the image at full size when maxWidth or maxHeight is 0, else scaled down to fit within
        maxWidth x maxHeight keeping its shape (never enlarged), each pixel the average of the pixels it covers; a
        JPEG is then decoded at a reduced size to begin with. */
    juce::Image load (const juce::File& file, int maxWidth = 0, int maxHeight = 0, const StopCheck& shouldStop = {});

    /** True for a regular file; a named pipe, a device or a folder is never read as a cover (reading a pipe
        waits for a writer). */
    bool isRegularFile (const juce::File& file);
}
