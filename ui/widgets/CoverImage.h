#pragma once

#include <JuceHeader.h>

/** Reads a cover image file (PNG or JPEG, recognised by its content) into an image; an invalid image when the
    file is not a regular file, is no such image, is damaged or is too large to hold.

    It calls libpng and libjpeg itself, with error handling that returns instead of going on: JUCE's own PNG and
    JPEG readers built on the system's libraries run past a decoding error and crash on a damaged file. */
namespace CoverImage
{
    /** The largest number of pixels read (8192 x 8192). */
    constexpr juce::int64 maxPixels = (juce::int64) 8192 * 8192;

    juce::Image load (const juce::File& file);

    /** True for a regular file; a named pipe, a device or a folder is never read as a cover (reading a pipe
        waits for a writer). */
    bool isRegularFile (const juce::File& file);
}
