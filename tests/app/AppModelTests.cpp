#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "support/TestAudioDevice.h"
#include "base/FileRules.h"

using namespace testing_support;

using AppModelTest = FreshSettingsTest;

//==============================================================================
TEST_F (AppModelTest, StartsWithTheDefaultsWhenThereIsNoSettingsFile)
{
    AppModel model;
    EXPECT_EQ (model.getThreshold(), -55);
    EXPECT_EQ (model.getSilenceLength(), 15);
    EXPECT_EQ (model.getMinSilence(), 2);
    EXPECT_EQ (model.getOutputFormat(), 1);
    EXPECT_TRUE (model.getLameVbr());
    EXPECT_EQ (model.getLameQuality(), 2);
    EXPECT_FALSE (model.getKeepWaves());
    EXPECT_TRUE (model.getAddTrackNumbers());
    EXPECT_FALSE (model.getPreamp());
    EXPECT_EQ (model.getRootDir(), AppModel::getDocumentsFolder().getFullPathName());
    EXPECT_EQ (model.getDestDir(), model.getRootDir());
    EXPECT_TRUE (AppModel::getDocumentsFolder().isDirectory());

    // State that is not saved starts the same way every time.
    EXPECT_EQ (model.getProjectType(), ProjectType::ripVinyls);
    EXPECT_EQ (model.recordState().load(), RecordState::noCapture);
    EXPECT_TRUE (model.isRumbleFilterOn());
    EXPECT_FALSE (model.isEchoOn());
    EXPECT_FALSE (model.isCapturing());
    EXPECT_FALSE (model.isDestDirLocked());
    EXPECT_FALSE (model.isCalibrating());
    EXPECT_EQ (model.getNumTracks(), 0);
    EXPECT_EQ (model.getNumTracksAdded(), 0);
    EXPECT_EQ (model.getPreviewPlayer(), nullptr);
    const float* levels = model.getSmoothedLevels();
    EXPECT_EQ (levels[0], 0.0f);
    EXPECT_EQ (levels[1], 0.0f);
}

TEST_F (AppModelTest, LameLibraryDefaultsBesideTheProgramAndIsStoredOnlyWhenItExists)
{
    TempFolder temp;
    const auto library = temp.file ("lame_enc.so");
    ASSERT_TRUE (library.replaceWithText ("stand-in"));
    const auto missing = temp.file ("missing.so");

    {
        AppModel model;
        EXPECT_EQ (model.getLameFile(), programFolder().getChildFile ("lame_enc.so"));

        model.setLameFile (missing);
        EXPECT_EQ (model.getLameFile(), missing);
        model.setThreshold (-50); // something to save, so that the file is written
    }
    EXPECT_FALSE (readSettings().containsKey ("lame"));

    {
        AppModel model;
        EXPECT_EQ (model.getLameFile(), programFolder().getChildFile ("lame_enc.so"));
        model.setLameFile (library);
    }
    EXPECT_EQ (readSettings()["lame"], library.getFullPathName());

    {
        // A missing file changes the field for this run only; the stored value stays.
        AppModel model;
        EXPECT_EQ (model.getLameFile(), library);
        model.setLameFile (missing);
        EXPECT_EQ (model.getLameFile(), missing);
    }
    EXPECT_EQ (readSettings()["lame"], library.getFullPathName());
    EXPECT_EQ (AppModel().getLameFile(), library);
}

TEST_F (AppModelTest, EverySettingIsWrittenToTheFileAndReadBackByTheNextModel)
{
    // One setting per case: set changes it in a first model, stored is the exact text expected
    // under key, and readBack checks it in a second model.
    struct Case
    {
        const char* key;
        std::function<void (AppModel&)> set;
        juce::String stored;
        std::function<bool (const AppModel&)> readBack;
    };

    // The space and the accented letter check that a path survives the trip through the file
    // unchanged.
    const auto root = juce::String::fromUTF8 ("/srv/records/vinyl é");
    // Each value differs from the default checked in the first test, for example -41 against -55
    // for the threshold, so a setting that was lost on the way cannot pass. The rootdir case also
    // expects the output folder to follow, because a new model starts with its output folder equal
    // to the root.
    const Case cases[] = {
        { "preamp", [] (AppModel& m) { m.setPreamp (true); }, "1", [] (const AppModel& m) { return m.getPreamp(); } },
        { "rootdir", [&] (AppModel& m) { m.setRootDir (root); }, root,
          [&] (const AppModel& m) { return m.getRootDir() == root && m.getDestDir() == root; } },
        { "outputformat", [] (AppModel& m) { m.setOutputFormat (6); }, "6",
          [] (const AppModel& m) { return m.getOutputFormat() == 6; } },
        { "threshold", [] (AppModel& m) { m.setThreshold (-41); }, "-41",
          [] (const AppModel& m) { return m.getThreshold() == -41; } },
        { "silencelength", [] (AppModel& m) { m.setSilenceLength (30); }, "30",
          [] (const AppModel& m) { return m.getSilenceLength() == 30; } },
        { "minsilence", [] (AppModel& m) { m.setMinSilence (4); }, "4",
          [] (const AppModel& m) { return m.getMinSilence() == 4; } },
        { "lame_vbr", [] (AppModel& m) { m.setLameVbr (false); }, "0",
          [] (const AppModel& m) { return ! m.getLameVbr(); } },
        { "lame_quality", [] (AppModel& m) { m.setLameQuality (192); }, "192",
          [] (const AppModel& m) { return m.getLameQuality() == 192; } },
        { "keep_waves", [] (AppModel& m) { m.setKeepWaves (true); }, "1",
          [] (const AppModel& m) { return m.getKeepWaves(); } },
        { "add_track_num", [] (AppModel& m) { m.setAddTrackNumbers (false); }, "0",
          [] (const AppModel& m) { return ! m.getAddTrackNumbers(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // Without this, keys left by the previous case would break the check for exactly one
        // stored key.
        removeSettingsAndSavedList();

        {
            AppModel model;
            c.set (model);
        }

        const auto stored = readSettings();
        // Only the changed setting is written; values still at their defaults add no keys.
        EXPECT_EQ (stored.size(), 1);
        EXPECT_EQ (stored[c.key], c.stored);

        AppModel second;
        EXPECT_TRUE (c.readBack (second));
    }
}

TEST_F (AppModelTest, SettingsAreWrittenHalfASecondAfterTheLastChange)
{
    AppModel model;
    model.setMinSilence (5);
    // The model stays alive throughout this test, so the file that appears later comes from the
    // delayed save and not from the model's destruction.
    EXPECT_FALSE (AppModel::getSettingsFile().exists());

    ASSERT_TRUE (pumpUntil ([] { return AppModel::getSettingsFile().exists(); }, 3000));
    EXPECT_EQ (readSettings()["minsilence"], "5");
}

TEST_F (AppModelTest, SettingKeysAreComparedWithoutRegardToCase)
{
    juce::StringPairArray values;
    values.set ("THRESHOLD", "-33");
    values.set ("PreAmp", "1");
    values.set ("OutputFormat", "5");
    values.set ("Add_Track_Num", "0");
    writeSettings (values);

    {
        AppModel model;
        EXPECT_EQ (model.getThreshold(), -33);
        EXPECT_TRUE (model.getPreamp());
        EXPECT_EQ (model.getOutputFormat(), 5);
        EXPECT_FALSE (model.getAddTrackNumbers());

        model.setThreshold (-20);
    }

    // The stored value replaced the one under the other spelling rather than adding a second key.
    const auto stored = readSettings();
    // Counted without regard to case, so the check holds whichever spelling the file keeps.
    int thresholdKeys = 0;

    for (auto& key : stored.getAllKeys())
        if (key.equalsIgnoreCase ("threshold"))
            ++thresholdKeys;

    EXPECT_EQ (thresholdKeys, 1);
    EXPECT_EQ (AppModel().getThreshold(), -20);
}

TEST_F (AppModelTest, SetRootDirKeepsTheOutputFolder)
{
    AppModel model;
    // In a running model the two folders are independent after construction; they are equal only
    // when a model starts.
    const auto before = model.getDestDir();
    model.setRootDir ("/srv/elsewhere");
    EXPECT_EQ (model.getRootDir(), "/srv/elsewhere");
    EXPECT_EQ (model.getDestDir(), before);
}

TEST_F (AppModelTest, TheSavedDeviceStateOpensTheSameDeviceAgain)
{
    const TestDeviceSettings settings { 2, 2, 48000.0, 256 };

    {
        AppModel model;
        ASSERT_NE (installTestDevice (model.getDeviceManager(), settings), nullptr);
        model.saveDeviceState();
    }

    // The device state is stored as XML text inside a single setting, so it is parsed again here
    // before its attributes can be checked.
    const auto state = juce::parseXML (readSettings()["devicesettings"]);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("deviceType"), "Test");
    EXPECT_EQ (state->getStringAttribute ("audioOutputDeviceName"), "Test device");

    AppModel model;
    auto& manager = model.getDeviceManager();
    // The type has to be registered before the restore: the saved state names the type "Test", and
    // the manager can only open devices of types it knows.
    manager.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (settings));
    model.restoreDeviceState();

    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Test device");
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
}

TEST_F (AppModelTest, ClearDeviceStateRemovesTheSavedState)
{
    {
        AppModel model;
        // Written straight into the settings, so there is a saved state to remove without opening
        // a device.
        model.getSettings().setValue ("devicesettings", "<DEVICESETUP deviceType=\"none\"/>");
    }
    EXPECT_TRUE (readSettings().containsKey ("devicesettings"));

    {
        AppModel model; // an unusable saved state falls back to the default device
        model.clearDeviceState();
        // A further change makes sure that this run has something to save, whatever clearing the
        // state does by itself.
        model.setMinSilence (3);
    }
    EXPECT_FALSE (readSettings().containsKey ("devicesettings"));
}

//==============================================================================
TEST_F (AppModelTest, TranslatesThroughTheLanguageFileBesideTheProgram)
{
    // The literals are split after \xa9 because a hex escape takes in every hex digit that
    // follows, and the next letters, c and d, are hex digits. The third entry has escaped quotes
    // in its key and an escaped line break in its value.
    const ScopedLanguage lang ("zz", juce::CharPointer_UTF8 ("language: Test\n"
                                                             "countries: zz\n"
                                                             "\"Next\" = \"Suivant\"\n"
                                                             "\"Back\" = \"Pr\xc3\xa9"
                                                             "c\xc3\xa9"
                                                             "dent\"\n"
                                                             "\"Say \\\"hi\\\"\" = \"Two\\nlines\"\n"));

    const AppModel model;
    // "Cancel" has no entry and comes back as it is. So does "next", although "Next" has one:
    // lookups distinguish case.
    const struct
    {
        const char* text;
        juce::String expected;
    } cases[] = {
        { "Next", "Suivant" },
        { "Back", juce::CharPointer_UTF8 ("Pr\xc3\xa9"
                                          "c\xc3\xa9"
                                          "dent") },
        { "Say \"hi\"", "Two\nlines" },
        { "Cancel", "Cancel" },
        { "next", "next" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (model.translate (c.text), c.expected) << c.text;
}

TEST_F (AppModelTest, WithoutALanguageFileEveryTextStaysAsItIs)
{
    juce::StringPairArray values;
    // A unique code ensures that no language file of that name lies beside the program.
    values.set ("lang", uniqueName ("absent"));
    writeSettings (values);

    const AppModel model;
    EXPECT_EQ (model.translate ("Next"), "Next");
    EXPECT_EQ (model.translate ("Sulcora : Error"), "Sulcora : Error");
}

TEST_F (AppModelTest, TheLanguageCodeCanOnlyNameAFileInTheProgramFolder)
{
    // "../x" must not reach the folder above the program's: it names "lang-..x.txt" beside the program.
    const auto code = uniqueName ("up");
    const auto outside = programFolder().getParentDirectory().getChildFile ("lang-" + code + ".txt");
    ASSERT_FALSE (outside.exists());
    const juce::ScopeGuard removeOutside { [&] { outside.deleteFile(); } };
    ASSERT_TRUE (outside.replaceWithText ("\"Next\" = \"outside\"\n"));
    ProgramFolderFile inside ("lang-.." + code + ".txt", "\"Next\" = \"inside\"\n");

    juce::StringPairArray values;
    values.set ("lang", "../" + code);
    writeSettings (values);

    EXPECT_EQ (AppModel().translate ("Next"), "inside");
}

//==============================================================================
TEST_F (AppModelTest, LevelsRiseAtOnceAndFallBy1Over123OfTheDifferencePerCall)
{
    AppModel model;

    struct Step
    {
        float left, right, expectedLeft, expectedRight;
    };

    // A higher level is taken at once. On a fall, the gap to the new level is divided by 1.23:
    // from 0.5 down to 0.1 the result is 0.1 + 0.4 / 1.23, about 0.425, and the next call gives
    // about 0.364. The third step raises the right channel while the left still falls, so the
    // channels must be smoothed separately.
    const Step steps[] = {
        { 0.5f, 0.2f, 0.5f, 0.2f },
        { 0.1f, 0.2f, 0.1f + 0.4f / 1.23f, 0.2f },
        { 0.1f, 0.9f, 0.1f + (0.1f + 0.4f / 1.23f - 0.1f) / 1.23f, 0.9f },
        { 0.0f, 0.0f, (0.1f + (0.1f + 0.4f / 1.23f - 0.1f) / 1.23f) / 1.23f, 0.9f / 1.23f },
    };

    for (const auto& step : steps)
    {
        model.setLevels (step.left, step.right);
        // Each call moves the smoothing on by one step, so it is made once per step and both
        // channels are read from the returned pointer.
        const float* held = model.getSmoothedLevels();
        EXPECT_NEAR (held[0], step.expectedLeft, 1e-6f);
        EXPECT_NEAR (held[1], step.expectedRight, 1e-6f);
    }

    model.setLevels (0.5f, 0.5f);
    // The result is not needed, but the call is: it lifts the held level to 0.5, the value from
    // which the next call falls.
    model.getSmoothedLevels();
    model.setLevels (0.1f, 0.1f);
    EXPECT_NEAR (model.getSmoothedLevels()[0], 0.425f, 0.001f);
}

TEST_F (AppModelTest, PreviewSamplesAreTakenOnceAndInOrder)
{
    AppModel model;
    EXPECT_TRUE (model.takePreviewSamples().isEmpty());

    const float first[] = { 0.1f, 0.2f, 0.3f };
    const float second[] = { -0.5f, 0.5f };
    model.addPreviewSamples (first, 3);
    // Counts of zero and below add nothing, so the samples before and after these two calls end up
    // side by side.
    model.addPreviewSamples (second, 0);
    model.addPreviewSamples (second, -1);
    model.addPreviewSamples (second, 2);

    const auto taken = model.takePreviewSamples();
    EXPECT_EQ (taken, juce::Array<float> ({ 0.1f, 0.2f, 0.3f, -0.5f, 0.5f }));
    EXPECT_TRUE (model.takePreviewSamples().isEmpty());

    model.addPreviewSamples (second, 1);
    EXPECT_EQ (model.takePreviewSamples(), juce::Array<float> ({ -0.5f }));
}

TEST_F (AppModelTest, ReservedPreviewStorageTakesUpToItsSizeBetweenTwoTakes)
{
    AppModel model;
    // With room for 4, the first call stores 3 samples and the second has space for only one of
    // its three. The samples 5 and 6 are dropped; what was stored first stays.
    model.reservePreviewSamples (4);

    const float samples[] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f };
    model.addPreviewSamples (samples, 3);
    model.addPreviewSamples (samples + 3, 3);
    EXPECT_EQ (model.takePreviewSamples(), juce::Array<float> ({ 1.0f, 2.0f, 3.0f, 4.0f }));

    // The room is there again after each take.
    model.addPreviewSamples (samples + 2, 4);
    EXPECT_EQ (model.takePreviewSamples(), juce::Array<float> ({ 3.0f, 4.0f, 5.0f, 6.0f }));
}

TEST_F (AppModelTest, PreviewSamplesFromAnotherThreadAllArrive)
{
    // This makes 32000 samples whose values equal their positions. A float holds whole numbers
    // exactly up to 2^24, so they can be compared for equality.
    constexpr int blocks = 2000, blockSize = 16;

    // Without reserved storage, and with room for everything between two takes.
    for (int reserved : { 0, blocks * blockSize })
    {
        SCOPED_TRACE (reserved);
        AppModel model;
        model.reservePreviewSamples (reserved);
        std::atomic<bool> done { false };

        std::thread producer (
            [&]
            {
                float block[blockSize];

                for (int b = 0; b < blocks; ++b)
                {
                    for (int i = 0; i < blockSize; ++i)
                        block[i] = (float) (b * blockSize + i);

                    model.addPreviewSamples (block, blockSize);
                }

                // Set after the last block has been added, so the loop below keeps taking for as
                // long as the producer is adding.
                done = true;
            });

        juce::Array<float> all;

        // Takes without pausing, so that takes and additions overlap as often as possible.
        while (! done)
            all.addArray (model.takePreviewSamples());

        producer.join();
        // Blocks may have arrived between the loop's last take and its end. After the join no more
        // can come, so this take collects the rest.
        all.addArray (model.takePreviewSamples());

        ASSERT_EQ (all.size(), blocks * blockSize);

        // As each value is its own index, a lost, repeated or misplaced sample shows up at the
        // first position it affects.
        for (int i = 0; i < all.size(); ++i)
            ASSERT_EQ (all[i], (float) i);
    }
}

TEST_F (AppModelTest, RequestsAreTakenExactlyOnce)
{
    AppModel model;

    // The call stores the new value and returns the previous one. Passing false therefore takes a
    // pending request: the next line gets true, and the one after it finds nothing left.
    EXPECT_FALSE (model.exchangeCalibrationRequest (true));
    EXPECT_TRUE (model.exchangeCalibrationRequest (false));
    EXPECT_FALSE (model.exchangeCalibrationRequest (false));

    model.exchangeCalibrationRequest (true);
    // Beginning a calibration also uses up the pending request, so the exchange that follows
    // returns false and the same request cannot start a second one.
    model.beginCalibration();
    EXPECT_TRUE (model.isCalibrating());
    EXPECT_FALSE (model.exchangeCalibrationRequest (false));
    model.endCalibration();
    EXPECT_FALSE (model.isCalibrating());

    EXPECT_FALSE (model.takeNextTrackRequest());
    model.requestNextTrack();
    // Requests are not counted: two made before a take give a single true.
    model.requestNextTrack();
    EXPECT_TRUE (model.takeNextTrackRequest());
    EXPECT_FALSE (model.takeNextTrackRequest());
}

TEST_F (AppModelTest, ItunesFormatsAreTwoThreeAndSeven)
{
    for (int format = 0; format <= 9; ++format)
        EXPECT_EQ (isMediaLibraryFormat (format), format == 2 || format == 3 || format == 7) << format;
}
