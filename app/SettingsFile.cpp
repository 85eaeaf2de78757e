#include "app/SettingsFile.h"

#include "base/FileRules.h"

#include <cerrno>

namespace
{
    juce::PropertiesFile::Options withoutLibrarySaves (juce::PropertiesFile::Options options)
    {
        options.millisecondsBeforeSaving = -1;
        return options;
    }
}

SettingsFile::SettingsFile (const juce::File& f, const Options& o)
    : juce::PropertiesFile (f, withoutLibrarySaves (o)), millisecondsBeforeSaving (o.millisecondsBeforeSaving)
{
}

SettingsFile::~SettingsFile()
{
    delayedSave.stopTimer();

    // The base class would save again, unchecked, what could not be saved here.
    if (saveChecked().failed())
        setNeedsToBeSaved (false);
}

juce::Result SettingsFile::saveChecked()
{
    const juce::ScopedLock hold (getLock());
    delayedSave.stopTimer();

    if (! needsToBeSaved())
        return juce::Result::ok();

    const auto& target = getFile();

    if (! target.getParentDirectory().createDirectory())
        return juce::Result::fail (fileErrorText (errno));

    // The form the library writes and reads: a VALUE element per key, a value that is XML itself as its child.
    juce::XmlElement document ("PROPERTIES");
    const auto& values = getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* value = document.createNewChildElement ("VALUE");
        value->setAttribute ("name", values.getAllKeys()[i]);

        if (auto xml = juce::parseXML (values.getAllValues()[i]))
            value->addChildElement (xml.release());
        else
            value->setAttribute ("val", values.getAllValues()[i]);
    }

    const auto text = document.toString();

    if (auto written = replaceFileContents (target, text.toRawUTF8(), text.getNumBytesAsUTF8()); written.failed())
        return written;

    setNeedsToBeSaved (false);
    return juce::Result::ok();
}

void SettingsFile::propertyChanged()
{
    juce::PropertiesFile::propertyChanged();

    if (millisecondsBeforeSaving > 0)
        delayedSave.startTimer (millisecondsBeforeSaving);
    else if (millisecondsBeforeSaving == 0)
        delayedSave.timerCallback();
}

void SettingsFile::DelayedSave::timerCallback()
{
    if (const auto saved = owner.saveChecked(); saved.failed() && owner.onSaveFailed != nullptr)
        owner.onSaveFailed (saved);
}
