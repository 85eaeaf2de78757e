// The settings file's checked save: the library's form, the older file kept when a save is cut short, and the
// delayed save that tells its failure.
#include "support/TestSupport.h"
#include "app/SettingsFile.h"
#include "base/FileRules.h"

using namespace testing_support;

namespace
{
    juce::PropertiesFile::Options settingsOptions (int millisecondsBeforeSaving)
    {
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = millisecondsBeforeSaving;
        options.ignoreCaseOfKeyNames = true;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return options;
    }

    void setValues (juce::PropertiesFile& settings)
    {
        settings.setValue ("RootDir", juce::String::fromUTF8 ("/home/u/Disques \xc3\xa9t\xc3\xa9 & <vinyl>"));
        settings.setValue ("Threshold", -48);
        juce::XmlElement device ("DEVICESETUP");
        device.setAttribute ("deviceType", "JACK");
        device.setAttribute ("audioInputDeviceName", "system");
        settings.setValue ("DeviceSettings", &device);
    }

    bool noStagingFileIn (const juce::File& folder)
    {
        for (const auto& child : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            if (isStagingFile (child.getFile()))
                return false;
        return true;
    }
}

TEST (SettingsFile, WritesWhatTheLibraryWritesAndReads)
{
    TempFolder temp;
    const auto ours = temp.file ("ours.settings"), library = temp.file ("library.settings");

    {
        SettingsFile settings (ours, settingsOptions (500));
        setValues (settings);
        EXPECT_TRUE (settings.saveChecked());
        EXPECT_FALSE (settings.needsToBeSaved());
    }
    {
        juce::PropertiesFile settings (library, settingsOptions (500));
        setValues (settings);
        ASSERT_TRUE (settings.save());
    }

    EXPECT_EQ (ours.loadFileAsString(), library.loadFileAsString());

    juce::PropertiesFile readBack (ours, settingsOptions (500));
    EXPECT_EQ (readBack.getIntValue ("threshold"), -48);
    EXPECT_EQ (readBack.getValue ("RootDir"), juce::String::fromUTF8 ("/home/u/Disques \xc3\xa9t\xc3\xa9 & <vinyl>"));
    const auto device = readBack.getXmlValue ("DeviceSettings");
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getStringAttribute ("deviceType"), "JACK");
    EXPECT_TRUE (noStagingFileIn (temp.folder));
}

TEST (SettingsFile, ASaveCutShortKeepsTheOlderFileAndTheChangesAndTellsWhy)
{
    TempFolder temp;
    const auto file = temp.file ("Sulcora.settings");

    {
        SettingsFile settings (file, settingsOptions (500));
        setValues (settings);
        ASSERT_TRUE (settings.saveChecked());
    }

    const auto before = file.loadFileAsString();

    {
        SettingsFile settings (file, settingsOptions (500));
        settings.setValue ("Threshold", -60);

        {
            const FileSizeLimit limit (100);
            const auto saved = settings.saveChecked();
            EXPECT_EQ (saved.getErrorMessage(), "file too large");
        }

        EXPECT_EQ (file.loadFileAsString(), before) << "the older file stays";
        EXPECT_TRUE (settings.needsToBeSaved()) << "the change waits for the next save";
        EXPECT_TRUE (noStagingFileIn (temp.folder));

        // The delayed save after a change tells its failure.
        juce::StringArray told;
        settings.onSaveFailed = [&] (const juce::Result& failure) { told.add (failure.getErrorMessage()); };
        {
            const FileSizeLimit limit (100);
            settings.setValue ("Threshold", -61);
            EXPECT_TRUE (pumpUntil ([&] { return ! told.isEmpty(); }));
        }
        EXPECT_EQ (told, juce::StringArray ("file too large"));
        EXPECT_EQ (file.loadFileAsString(), before);
    }

    // Closed without a limit, the settings reach the file.
    juce::PropertiesFile readBack (file, settingsOptions (500));
    EXPECT_EQ (readBack.getIntValue ("Threshold"), -61);
}
