/*
 * Picks an output format through the program's menu, and reads back settings, folder contents and
 * media tags for checking. The waiting steps report failure by returning false, so callers must
 * test the result; a failed screenshot is recorded as a test failure and the run goes on.
 */
#include "WizardSteps.h"

using namespace testing_support;

namespace program_driver
{
    bool chooseFormatItem (const juce::String& window, FormatItem item)
    {
        clickAt (window, formatBoxX, formatBoxY);
        if (waitForWindow ("menu").isEmpty())
            return false;

        // One Down per step past wavItem: two steps on sends "Down Down Return", wavItem itself
        // only "Return".
        juce::StringArray keys;
        for (int i = wavItem; i < item; ++i)
            keys.add ("Down");
        keys.add ("Return");
        pressKeys (keys.joinIntoString (" "));
        return waitForNoWindow ("menu");
    }

    bool waitForSetting (const juce::String& key, const juce::String& value)
    {
        return pollUntil ([&] { return readSettings()[key] == value; });
    }

    void takeScreenshot (const juce::String& name)
    {
        EXPECT_TRUE (screenshot (screenshotFile (name))) << name;
    }

    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        // Directory listings come in no guaranteed order; this sort is case-sensitive, so "Z.wav"
        // precedes "a.wav".
        names.sort (false);
        return names;
    }

    juce::StringArray probe (const juce::File& file)
    {
        juce::StringArray tags, streams;
        for (auto& line : juce::StringArray::fromLines (
                 run ("ffprobe -v error -show_entries format_tags:stream=codec_type -of default=noprint_wrappers=1 "
                      + file.getFullPathName().quoted())))
        {
            // Only the key is lowercased: "TAG:ARTIST=A=B" becomes "tag:artist=A=B".
            if (line.startsWith ("TAG:"))
                tags.add (line.upToFirstOccurrenceOf ("=", false, false).toLowerCase() + "="
                          + line.fromFirstOccurrenceOf ("=", false, false));
            else if (line.startsWith ("codec_type="))
                streams.add ("stream=" + line.fromFirstOccurrenceOf ("=", false, false));
        }
        // Streams follow the tags, whatever order ffprobe printed them in.
        tags.addArray (streams);
        return tags;
    }
}
