#pragma once

// Steps through the wizard's pages and checks of what a run leaves on disk, shared by the end-to-end runs.
#include "ProgramDriver.h"

namespace program_driver
{
    /** The format page's format box, in the window's client area, and its items in list order. */
    constexpr int formatBoxX = 210, formatBoxY = 107;
    enum FormatItem
    {
        wavItem = 0,
        lameItem = 1,
        itunesMp3Item = 2,
        aacItem = 3,
        losslessItem = 4,
        oggItem = 5,
        flacItem = 6,
        aiffItem = 7
    };

    /** Opens the format box and picks the item, "wav" being the one selected now. */
    bool chooseFormatItem (const juce::String& window, FormatItem item);
    /** Waits for the program to have written the setting to its settings file. */
    bool waitForSetting (const juce::String& key, const juce::String& value);

    /** A screenshot of the display under that name (screenshotFile), a test failure when none is written. */
    void takeScreenshot (const juce::String& name);

    /** The names of the files and folders in a folder, sorted. */
    juce::StringArray namesIn (const juce::File& folder);
    /** ffprobe's view of a file: its container tags as "tag:key=value" lines (keys in lower case), then one
        "stream=type" line per stream ("audio", "video" for attached artwork). */
    juce::StringArray probe (const juce::File& file);
}
