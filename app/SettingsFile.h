#pragma once

#include <JuceHeader.h>
#include <functional>

/** The settings file: a juce::PropertiesFile in the library's XML form whose every save is checked.

    The library's own save does not see a last write that reached the disk only in part, and would then put the cut
    file in place of the good one. Here the XML goes into a hidden sibling through a verified output and replaces
    the file only once it is whole on disk. A failed save keeps the older file and the changes, which the next save
    tries again. The save after a change waits the options' delay (the library's own timer is not used, as it
    would save unchecked) and tells a failure to onSaveFailed, on the message thread. */
class SettingsFile : public juce::PropertiesFile
{
public:
    SettingsFile (const juce::File& file, const Options& options);
    ~SettingsFile() override;

    /** Writes the settings when they changed since the last save. A failure's message names its cause. */
    juce::Result saveChecked();

    /** Called with the failure of a delayed save. */
    std::function<void (const juce::Result&)> onSaveFailed;

private:
    void propertyChanged() override;

    class DelayedSave : public juce::Timer
    {
    public:
        explicit DelayedSave (SettingsFile& f) : owner (f) {}
        void timerCallback() override;

    private:
        SettingsFile& owner;
    };

    const int millisecondsBeforeSaving;
    DelayedSave delayedSave { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
