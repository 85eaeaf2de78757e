// The format page: the output format, the two toggles and the LAME settings, each stored at once.
#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "ui/pages/FormatPage.h"
#include "support/WizardFixture.h"

using namespace testing_support;

namespace
{
    juce::StringArray itemTexts (const juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));
        return texts;
    }

    /** Writes the settings file with these keys and values. */
    void seedSettings (std::initializer_list<std::pair<const char*, juce::String>> values)
    {
        juce::StringPairArray pairs;
        for (auto& v : values)
            pairs.set (v.first, v.second);
        writeSettings (pairs);
    }

    // Reads the settings rather than the page or the model's getters, so a value counts only once
    // it has been stored. Numbers come back as text, hence comparisons such as "8" for format 8.
    juce::String stored (AppModel& model, const char* key)
    {
        return model.getSettings().getValue (key);
    }

    bool lameControlsShown (FormatPage& page)
    {
        const bool shown = page.lameGroup.isVisible();
        EXPECT_EQ (page.qualityLabel.isVisible(), shown);
        EXPECT_EQ (page.vbrToggle.isVisible(), shown);
        EXPECT_EQ (page.qualityBox.isVisible(), shown);
        return shown;
    }

    /** Picks a format as the user does in the box: the change notification comes through the message loop. */
    void chooseFormat (FormatPage& page, int id)
    {
        page.formatBox.setSelectedId (id, juce::sendNotificationAsync);
        EXPECT_TRUE (drainMessages());
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        EXPECT_TRUE (drainMessages());
    }

    // The texts start with the VBR level, but the item ids match it only for 1 to 9: level 0 has
    // id 10, because id 0 means "nothing selected" in a combo box.
    const juce::StringArray vbrItems { "0 - best quality", "1", "2 - recommended", "3", "4", "5", "6", "7", "8",
                                       "9 - smaller file" };
    // For bit rates the item id is the rate itself, for example 192 for "192kbps - recommended".
    const juce::StringArray bitRateItems { "320kbps - best quality", "256kbps", "224kbps",
                                           "192kbps - recommended",  "160kbps", "128kbps - cd quality" };

    using FormatPageTest = FreshSettingsTest;
}

//==============================================================================
TEST_F (FormatPageTest, DefaultSettingsShowWavWithTheLameControlsHidden)
{
    ScriptedPrompts prompts;
    AppModel model;
    FormatPage page (&model);
    EXPECT_TRUE (drainMessages());

    EXPECT_EQ (page.getName(), "Page3");
    EXPECT_EQ (itemTexts (page.formatBox), juce::StringArray ({ "wav", "mp3 (lame)", "mp3 (iTunes)", "AAC (iTunes)",
                                                                "Apple Lossless (iTunes)", "ogg", "flac", "aiff" }));
    EXPECT_EQ (page.formatBox.getSelectedId(), OutputFormat::wav);
    EXPECT_EQ (page.formatBox.getText(), "wav");
    EXPECT_EQ (page.descriptionLabel.getText(), "Leave tracks in wav format");
    EXPECT_EQ (page.questionLabel.getText(), "Which format would you like to save your tracks in?");
    EXPECT_FALSE (lameControlsShown (page));

    // The hidden quality box already holds the VBR levels, the recommended one selected.
    EXPECT_TRUE (page.vbrToggle.getToggleState());
    EXPECT_EQ (itemTexts (page.qualityBox), vbrItems);
    EXPECT_EQ (page.qualityBox.getText(), "2 - recommended");

    EXPECT_FALSE (page.keepWavesToggle.getToggleState());
    EXPECT_TRUE (page.trackNumbersToggle.getToggleState());
    EXPECT_EQ (page.keepWavesToggle.getTooltip(), "Keep Original wave files");
    EXPECT_EQ (page.trackNumbersToggle.getTooltip(), "Track numbers will be added to filenames");

    EXPECT_EQ (stored (model, "outputformat"), "1");
    EXPECT_EQ (stored (model, "lame_quality"), "2");
    EXPECT_TRUE (prompts.records.empty());
}

TEST_F (FormatPageTest, EveryFormatItsDescriptionAndTheLameControlsOnlyForLame)
{
    const struct
    {
        int id;
        const char* description;
    } cases[] = {
        { 8, "Convert to MP3 using Lame (you need to specify where the LAME library is)" },
        { 7, "Convert to MP3 using iTunes" },
        { 2, "Convert to AAC using iTunes" },
        { 3, "Convert to Apple Lossless using iTunes" },
        { 5, "Convert to OGG format" },
        { 6, "Convert to FLAC format" },
        { 4, "Convert to AIFF format" },
        { 1, "Leave tracks in wav format" },
    };

    ScriptedPrompts prompts;
    AppModel model;
    ASSERT_TRUE (model.getLameFile().existsAsFile()) << "the LAME library is built beside the tests";
    FormatPage page (&model);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        chooseFormat (page, c.id);
        EXPECT_EQ (model.getOutputFormat(), c.id);
        EXPECT_EQ (stored (model, "outputformat"), juce::String (c.id));
        EXPECT_EQ (page.descriptionLabel.getText(), c.description);
        EXPECT_EQ (lameControlsShown (page), c.id == OutputFormat::lameMp3);
    }
    EXPECT_TRUE (prompts.records.empty()) << "the library beside the program is found without asking";
}

TEST_F (FormatPageTest, LameWithoutTheLibraryAsksUntilOneIsPicked)
{
    TempFolder temp;
    const auto missing = temp.file ("lame_enc.so");
    seedSettings ({ { "lame", missing.getFullPathName() } });

    ScriptedPrompts prompts;
    AppModel model;
    FormatPage page (&model);
    EXPECT_FALSE (page.isLameLocated());

    // Cancelled: MP3 (LAME) stays chosen and its controls show all the same.
    prompts.answerFile ({});
    chooseFormat (page, OutputFormat::lameMp3);
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].kind, "open");
    EXPECT_EQ (prompts.records[0].title, "Choose Lame's location");
    EXPECT_EQ (prompts.records[0].patterns, "lame_enc.so");
    EXPECT_EQ (prompts.records[0].start, juce::File::getCurrentWorkingDirectory());
    EXPECT_EQ (stored (model, "outputformat"), "8");
    EXPECT_TRUE (lameControlsShown (page));
    EXPECT_EQ (model.getLameFile(), missing);

    // A file that appeared meanwhile but is no shared library is not taken either.
    chooseFormat (page, OutputFormat::wav);
    const auto other = temp.file ("lame_enc.dll");
    ASSERT_TRUE (other.replaceWithText ("x"));
    model.setLameFile (other);
    prompts.answerFile ({});
    chooseFormat (page, OutputFormat::lameMp3);
    EXPECT_EQ (prompts.records.size(), 2u);

    // Picked: stored, and never asked again.
    chooseFormat (page, OutputFormat::wav);
    ASSERT_TRUE (missing.replaceWithText ("x"));
    prompts.answerFile (missing);
    chooseFormat (page, OutputFormat::lameMp3);
    EXPECT_EQ (prompts.records.size(), 3u);
    EXPECT_TRUE (page.isLameLocated());
    EXPECT_EQ (stored (model, "lame"), missing.getFullPathName());

    chooseFormat (page, OutputFormat::flac);
    ASSERT_TRUE (missing.deleteFile());
    chooseFormat (page, OutputFormat::lameMp3);
    EXPECT_EQ (prompts.records.size(), 3u) << "a picked library counts as found for the rest of the run";
}

TEST_F (FormatPageTest, AStoredLameChoiceWithoutTheLibraryAsksOnceEachTimeThePageShows)
{
    TempFolder temp;
    seedSettings ({ { "outputformat", "8" }, { "lame", temp.file ("lame_enc.so").getFullPathName() } });

    ScriptedPrompts prompts;
    AppModel model;
    FormatPage page (&model);
    EXPECT_TRUE (drainMessages());
    EXPECT_TRUE (prompts.records.empty()) << "nothing is asked while the page is built and hidden";
    EXPECT_EQ (page.formatBox.getSelectedId(), OutputFormat::lameMp3);
    EXPECT_EQ (model.getOutputFormat(), OutputFormat::lameMp3);
    EXPECT_TRUE (lameControlsShown (page));

    // Shown: asked once the page is on screen, not from inside the call that shows it.
    prompts.answerFile ({});
    page.setVisible (true);
    EXPECT_TRUE (prompts.records.empty());
    EXPECT_TRUE (drainMessages());
    EXPECT_TRUE (drainMessages());
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "Choose Lame's location");
    EXPECT_EQ (model.getOutputFormat(), OutputFormat::lameMp3) << "a cancel keeps the choice";

    // Hidden and shown twice before the question comes: still one question.
    prompts.answerFile ({});
    for (bool visible : { false, true, false, true })
        page.setVisible (visible);
    EXPECT_TRUE (drainMessages());
    EXPECT_EQ (prompts.records.size(), 2u);

    // Hidden again before the question comes: none.
    page.setVisible (false);
    page.setVisible (true);
    page.setVisible (false);
    EXPECT_TRUE (drainMessages());
    EXPECT_EQ (prompts.records.size(), 2u);

    // Once a library is picked, showing the page asks nothing.
    const auto library = temp.file ("picked.so");
    ASSERT_TRUE (library.replaceWithText ("x"));
    prompts.answerFile (library);
    page.setVisible (true);
    EXPECT_TRUE (drainMessages());
    ASSERT_EQ (prompts.records.size(), 3u);
    EXPECT_TRUE (page.isLameLocated());
    page.setVisible (false);
    page.setVisible (true);
    EXPECT_TRUE (drainMessages());
    EXPECT_EQ (prompts.records.size(), 3u);
}

TEST_F (FormatPageTest, WithAStoredLameChoiceAndNoLibraryTheWizardAsksOnlyOnReachingTheFormatPage)
{
    TempFolder temp;
    seedSettings ({ { "outputformat", "8" }, { "lame", temp.file ("lame_enc.so").getFullPathName() } });

    ScriptedPrompts prompts;
    Wizard w;
    w.window.setVisible (true);
    EXPECT_TRUE (drainMessages());
    EXPECT_TRUE (prompts.records.empty()) << "the program starts without asking for the library";
    juce::StringArray titlesWhenAsked;
    prompts.onPrompt = [&] (const PromptRecord&) { titlesWhenAsked.add (w.title()); };

    for (int page : { 1, 2, 4 })
        w.frame->showPage (page);
    EXPECT_TRUE (drainMessages());
    EXPECT_TRUE (titlesWhenAsked.isEmpty());

    prompts.answerFile ({});
    w.frame->showPage (5);
    EXPECT_TRUE (drainMessages());
    EXPECT_EQ (titlesWhenAsked, juce::StringArray ({ "Sulcora -- Page 6 / 7" }));
}

TEST_F (FormatPageTest, SwitchingVbrPicksTheRecommendedEntryAndTheQualityBoxStoresItsChoice)
{
    ScriptedPrompts prompts;
    AppModel model;
    FormatPage page (&model);
    chooseFormat (page, OutputFormat::lameMp3);

    click (page.vbrToggle);
    EXPECT_FALSE (page.vbrToggle.getToggleState());
    EXPECT_EQ (itemTexts (page.qualityBox), bitRateItems);
    EXPECT_EQ (page.qualityBox.getSelectedId(), 192);
    EXPECT_EQ (page.qualityBox.getText(), "192kbps - recommended");
    EXPECT_EQ (stored (model, "lame_vbr"), "0");
    EXPECT_EQ (stored (model, "lame_quality"), "192");

    page.qualityBox.setSelectedId (128, juce::sendNotificationAsync);
    EXPECT_TRUE (drainMessages());
    EXPECT_EQ (stored (model, "lame_quality"), "128");
    EXPECT_EQ (stored (model, "lame_vbr"), "0");

    click (page.vbrToggle);
    EXPECT_EQ (itemTexts (page.qualityBox), vbrItems);
    EXPECT_EQ (page.qualityBox.getText(), "2 - recommended");
    EXPECT_EQ (stored (model, "lame_vbr"), "1");
    EXPECT_EQ (stored (model, "lame_quality"), "2");

    page.qualityBox.setSelectedId (10, juce::sendNotificationAsync);
    EXPECT_TRUE (drainMessages());
    EXPECT_EQ (stored (model, "lame_quality"), "10") << "level 0 is stored as 10";
}

TEST_F (FormatPageTest, StoredValuesThePageCannotShow)
{
    const struct
    {
        const char *format, *vbr, *quality;
        int selectedFormat, storedFormat;
        const char* selectedQuality; // "" for no selection
        int storedQuality;
    } cases[] = {
        { "1", "1", "10", 1, 1, "0 - best quality", 10 },
        { "1", "1", "0", 1, 1, "0 - best quality", 10 },
        { "1", "1", "7", 1, 1, "7", 7 },
        { "1", "1", "15", 1, 1, "", 0 },
        { "1", "0", "320", 1, 1, "320kbps - best quality", 320 },
        { "1", "0", "999", 1, 1, "", 0 },
        { "0", "1", "2", 0, 1, "2 - recommended", 2 },
        { "9", "1", "2", 0, 1, "2 - recommended", 2 },
        { "6", "1", "2", 6, 6, "2 - recommended", 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("format ") + c.format + ", vbr " + c.vbr + ", quality " + c.quality);
        seedSettings ({ { "outputformat", c.format }, { "lame_vbr", c.vbr }, { "lame_quality", c.quality } });
        ScriptedPrompts prompts;
        AppModel model;
        FormatPage page (&model);
        EXPECT_TRUE (drainMessages());

        EXPECT_EQ (page.formatBox.getSelectedId(), c.selectedFormat);
        EXPECT_EQ (stored (model, "outputformat"), juce::String (c.storedFormat));
        if (c.selectedFormat == 0)
        {
            EXPECT_EQ (page.descriptionLabel.getText(), "Leave tracks in wav format");
        }
        EXPECT_EQ (page.qualityBox.getText(), c.selectedQuality);
        EXPECT_EQ (stored (model, "lame_quality"), juce::String (c.storedQuality));
        EXPECT_EQ (stored (model, "lame_vbr"), c.vbr) << "building the page keeps the mode";
        removeSettingsAndSavedList();
    }
}

TEST_F (FormatPageTest, TheTwoTogglesAreStoredAtOnce)
{
    ScriptedPrompts prompts;
    AppModel model;
    FormatPage page (&model);

    click (page.keepWavesToggle);
    EXPECT_EQ (stored (model, "keep_waves"), "1");
    EXPECT_TRUE (model.getKeepWaves());

    click (page.trackNumbersToggle);
    EXPECT_EQ (stored (model, "add_track_num"), "0");
    EXPECT_FALSE (model.getAddTrackNumbers());

    click (page.keepWavesToggle);
    EXPECT_EQ (stored (model, "keep_waves"), "0");
}
