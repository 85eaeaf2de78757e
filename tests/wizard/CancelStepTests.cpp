// The questions of Cancel and what each answer leaves behind: the track files, the saved track list.
#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "wizard/CancelStep.h"

using namespace testing_support;

namespace
{
    constexpr int rip = ProjectType::ripVinyls, encode = ProjectType::encodeFiles;

    /** The questions run on a model of their own, without a window; each case starts without a settings file or
        saved track list. */
    using CancelStep = FreshSettingsTest;

    /** A short WAV file listed as a track. */
    juce::File addTrack (AppModel& model, const juce::File& file, bool createdByProgram = true)
    {
        EXPECT_TRUE (writeWav (file, makeTone (2, 441, 440.0, 44100.0), 44100.0));
        model.addTrack (file.getFullPathName(), OutputFormat::wav, createdByProgram);
        return file;
    }
}

TEST_F (CancelStep, EveryBranch)
{
    enum Tracks
    {
        none,
        some
    };
    const struct
    {
        const char* name;
        int mode;
        Tracks tracks;
        int answer;
        const char* kind;
        Prompts::Icon icon;
        const char* title;
        const char* text;
        bool quits, filesKept, listSaved;
    } cases[] = {
        { "empty, ok", rip, none, 1, "okCancel", Prompts::Icon::info, "Quit Sulcora", "Are you sure you want to quit ?",
          true, true, false },
        { "empty, cancel", rip, none, 0, "okCancel", Prompts::Icon::info, "Quit Sulcora",
          "Are you sure you want to quit ?", false, true, false },
        { "empty encode, ok", encode, none, 1, "okCancel", Prompts::Icon::info, "Quit Sulcora",
          "Are you sure you want to quit ?", true, true, false },
        { "rip, yes", rip, some, 1, "yesNoCancel", Prompts::Icon::warning, "Delete Track(s)",
          "Are you sure to delete all your tracks", true, false, false },
        { "rip, no", rip, some, 2, "yesNoCancel", Prompts::Icon::warning, "Delete Track(s)",
          "Are you sure to delete all your tracks", true, true, false },
        { "rip, cancel", rip, some, 0, "yesNoCancel", Prompts::Icon::warning, "Delete Track(s)",
          "Are you sure to delete all your tracks", false, true, false },
        { "encode, yes", encode, some, 1, "yesNoCancel", Prompts::Icon::warning, "Quit Sulcora",
          "Tracklist will be lost !\nDo you wish to save it ?", true, true, true },
        { "encode, no", encode, some, 2, "yesNoCancel", Prompts::Icon::warning, "Quit Sulcora",
          "Tracklist will be lost !\nDo you wish to save it ?", true, true, false },
        { "encode, cancel", encode, some, 0, "yesNoCancel", Prompts::Icon::warning, "Quit Sulcora",
          "Tracklist will be lost !\nDo you wish to save it ?", false, true, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedPrompts prompts;
        TempFolder temp;
        AppModel model;
        model.setProjectType (c.mode);
        juce::Array<juce::File> files;
        if (c.tracks == some)
        {
            files.add (addTrack (model, temp.file ("Track1.wav")));
            files.add (addTrack (model, temp.file ("Track2.wav")));
        }

        prompts.answer (c.answer);
        if (c.mode == rip && c.tracks == some && c.answer == 1)
            prompts.answer (0); // the summary of the deletion
        const auto outcome = runCancelStep (model, prompts);

        ASSERT_GE (prompts.records.size(), 1u);
        const auto& q = prompts.records[0];
        EXPECT_EQ (q.kind, c.kind);
        EXPECT_EQ (q.icon, c.icon);
        EXPECT_EQ (q.title, c.title);
        EXPECT_EQ (q.text, c.text);
        EXPECT_EQ (q.buttons, juce::String (c.kind) == "okCancel" ? juce::StringArray ({ "ok", "cancel" })
                                                                  : juce::StringArray ({ "yes", "no", "cancel" }));
        EXPECT_EQ (outcome, c.quits ? CancelOutcome::quit : CancelOutcome::stay);
        for (auto& f : files)
            EXPECT_EQ (f.existsAsFile(), c.filesKept) << f.getFileName();
        EXPECT_EQ (model.savedTrackListExists(), c.listSaved);
        EXPECT_EQ (prompts.remainingAnswers(), 0);

        if (! c.quits)
            EXPECT_EQ (model.getNumTracks(), files.size());
        model.deleteSavedTrackList();
    }
}

TEST_F (CancelStep, ATrackListThatCannotBeSavedKeepsTheWizardOpen)
{
    ScriptedPrompts prompts;
    TempFolder temp;
    AppModel model;
    model.setProjectType (encode);
    addTrack (model, temp.file ("song.wav"), false);

    // A non-empty folder where the list goes: it can be neither written nor replaced.
    const auto listFile = AppModel::getSavedTrackListFile();
    ASSERT_TRUE (listFile.getChildFile ("keep").create());

    prompts.answer (1).answer (0);
    EXPECT_EQ (runCancelStep (model, prompts), CancelOutcome::stay);

    ASSERT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (prompts.records[1].title, "Sulcora : Error");
    EXPECT_EQ (model.getNumTracks(), 1);
    EXPECT_TRUE (listFile.getChildFile ("keep").existsAsFile());
    listFile.deleteRecursively();
}
