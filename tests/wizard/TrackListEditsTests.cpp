// The track list's menu without a display: rename, merge, remove, delete and the album data.
#include "DirectTrackWorkers.h"
#include "wizard/TrackListEdits.h"

using namespace testing_support;

namespace
{
    int framesOf (const juce::File& file)
    {
        return readAudio (file).getNumSamples();
    }

    /** A model whose list holds WAV files of the given names and lengths in a fresh folder. */
    struct TrackListEditsTest : public FreshSettingsTest
    {
        TempFolder temp;
        AppModel model;
        DirectTrackWorkers workers;

        TrackListEdits edits (Prompts& prompts) { return TrackListEdits (model, prompts, workers); }

        juce::File addWav (const juce::String& name, int frames = 4410, double rate = 44100.0)
        {
            const auto file = temp.file (name);
            EXPECT_TRUE (writeWav (file, makeTone (2, frames, 440.0, rate), rate));
            model.addTrack (file.getFullPathName(), OutputFormat::wav, true);
            return file;
        }

        juce::StringArray names() const { return trackNamesOf (model); }
    };
}

//==============================================================================
TEST_F (TrackListEditsTest, RenameTable)
{
    const juce::String renameError = "An error occured when trying to rename the track";

    const struct Case
    {
        const char* typed;
        int replaceAnswer; // -1: no "File exists" question expected
        const char* error;
        std::vector<const char*> listAfter;
        std::vector<const char*> filesAfter; // in the folder, sorted
    } cases[] = {
        { "Intro", -1, "", { "Intro", "Other" }, { "Intro.wav", "Other.wav" } },
        { "Face A: 1 * ?", -1, "", { "Face A: 1 * ?", "Other" }, { "Face A: 1 * ?.wav", "Other.wav" } },
        { " spaced ", -1, "", { " spaced ", "Other" }, { " spaced .wav", "Other.wav" } },
        { "Track3", -1, "", { "Track3", "Other" }, { "Other.wav", "Track3.wav" } },
        { "", -1, "", { "Track3", "Other" }, { "Other.wav", "Track3.wav" } },
        { "a/b", -1, renameError.toRawUTF8(), { "Track3", "Other" }, { "Other.wav", "Track3.wav" } },
        { "a\\b", -1, renameError.toRawUTF8(), { "Track3", "Other" }, { "Other.wav", "Track3.wav" } },
        { ".", -1, renameError.toRawUTF8(), { "Track3", "Other" }, { "Other.wav", "Track3.wav" } },
        { "..", -1, renameError.toRawUTF8(), { "Track3", "Other" }, { "Other.wav", "Track3.wav" } },
        { "tab\there", -1, renameError.toRawUTF8(), { "Track3", "Other" }, { "Other.wav", "Track3.wav" } },
        { "new\nline", -1, renameError.toRawUTF8(), { "Track3", "Other" }, { "Other.wav", "Track3.wav" } },
        // Onto the other track's file: yes replaces it and leaves one entry, the renamed track.
        { "Other", 1, "", { "Other" }, { "Other.wav" } },
        { "Other", 2, "", { "Track3", "Other" }, { "Other.wav", "Track3.wav" } },
        { "Other", 0, "", { "Track3", "Other" }, { "Other.wav", "Track3.wav" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        model.clearTracks();
        temp.folder.deleteRecursively();
        temp.folder.createDirectory();
        addWav ("Track3.wav", 1000);
        addWav ("Other.wav", 2000);

        ScriptedPrompts prompts;
        prompts.answerText (true, c.typed);
        if (c.replaceAnswer >= 0)
            prompts.answer (c.replaceAnswer);
        if (*c.error != 0)
            prompts.answer (0);

        EXPECT_EQ (edits (prompts).askAndRename (0, {}), *c.typed != 0);

        EXPECT_EQ (names(), juce::StringArray (c.listAfter.data(), (int) c.listAfter.size()));
        juce::StringArray files;
        for (auto& f : temp.folder.findChildFiles (juce::File::findFiles, false))
            files.add (f.getFileName());
        files.sort (false);
        EXPECT_EQ (files, juce::StringArray (c.filesAfter.data(), (int) c.filesAfter.size()));

        // The renamed track keeps its sound.
        EXPECT_EQ (framesOf (juce::File (model.getTrackPath (0))), 1000);

        const auto& first = prompts.records.front();
        EXPECT_EQ (first.kind, "text");
        EXPECT_EQ (first.icon, Prompts::Icon::question);
        EXPECT_EQ (first.title, "Rename Track");
        EXPECT_EQ (first.text, "Old tracks's name: Track3");
        EXPECT_EQ (first.editorName, "newname");
        EXPECT_EQ (first.editorLabel, "New track's name:");
        EXPECT_EQ (first.editorText, "");

        const auto& last = prompts.records.back();
        if (*c.error != 0)
        {
            // The cause follows on the line below.
            EXPECT_EQ (last.title, "Sulcora : Error");
            EXPECT_EQ (last.text.upToFirstOccurrenceOf ("\n", false, false), c.error);
            EXPECT_TRUE (last.text.fromFirstOccurrenceOf ("\n", false, false).isNotEmpty()) << last.text;
        }
        if (c.replaceAnswer >= 0)
        {
            const auto& question = prompts.records[1];
            EXPECT_EQ (question.kind, "yesNoCancel");
            EXPECT_EQ (question.icon, Prompts::Icon::warning);
            EXPECT_EQ (question.title, "File exists");
            EXPECT_EQ (question.text, "Are you sure you want to replace the existing file ?");
            EXPECT_EQ (question.buttons, juce::StringArray ({ "yes", "no", "cancel" }));
        }
    }

    // A cancelled question renames nothing; the editor can start with the current name.
    ScriptedPrompts prompts;
    prompts.answerText (false, "Ignored");
    EXPECT_FALSE (edits (prompts).askAndRename (0, "Track3"));
    EXPECT_EQ (prompts.records[0].editorText, "Track3");
    EXPECT_EQ (names(), juce::StringArray ({ "Track3", "Other" }));
}

TEST_F (TrackListEditsTest, RenameOfMissingOrPathlessTracksAndOtherExtensions)
{
    const auto flac = temp.file ("Song.flac");
    ASSERT_TRUE (flac.replaceWithText ("not checked by the rename"));
    model.addTrack (flac.getFullPathName(), OutputFormat::flac);
    model.addTrack (temp.file ("Gone.wav").getFullPathName(), OutputFormat::wav);
    model.addTrack ("NoFolder.wav", OutputFormat::wav);
    model.addTrack ("", OutputFormat::wav);

    ScriptedPrompts prompts;
    edits (prompts).renameTrack (0, "Intro");
    EXPECT_TRUE (temp.file ("Intro.flac").existsAsFile());
    EXPECT_FALSE (flac.exists());
    EXPECT_EQ (model.getTrackPath (0), temp.file ("Intro.flac").getFullPathName());
    EXPECT_EQ (model.getTrackFormat (0), OutputFormat::flac);

    // A path without a folder renames nothing.
    EXPECT_EQ (edits (prompts).makeRenamedPath (2, "X"), "");
    edits (prompts).renameTrack (2, "X");
    EXPECT_EQ (model.getTrackPath (2), "NoFolder.wav");

    prompts.answer (0).answer (0);
    edits (prompts).renameTrack (1, "Back");
    edits (prompts).renameTrack (2, "X"); // now the empty path
    ASSERT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (prompts.records[0].text, "Can't rename the track - file not found");
    EXPECT_EQ (prompts.records[1].text, "Bad track selected for renaming");
    EXPECT_EQ (names(), juce::StringArray ({ "Intro", "NoFolder" }));
}

//==============================================================================
TEST_F (TrackListEditsTest, RemoveAndDeleteWithOneAndSeveralRows)
{
    for (auto mode : { ProjectType::ripVinyls, ProjectType::encodeFiles })
    {
        SCOPED_TRACE (mode);
        model.setProjectType (mode);
        model.clearTracks();
        const auto a = addWav ("A.wav"), b = addWav ("B.wav"), c = addWav ("C.wav"), d = addWav ("D.wav");
        ScriptedPrompts prompts;

        // One row: asked first, naming the clicked row; cancel keeps it, ok removes the entry and keeps the file.
        prompts.answer (0);
        EXPECT_FALSE (edits (prompts).removeTracks (1, rowSet ({ 1 })));
        EXPECT_EQ (names(), juce::StringArray ({ "A", "B", "C", "D" }));
        prompts.answer (1);
        EXPECT_TRUE (edits (prompts).removeTracks (1, rowSet ({ 1 })));
        EXPECT_EQ (names(), juce::StringArray ({ "A", "C", "D" }));
        EXPECT_TRUE (b.existsAsFile());
        ASSERT_EQ (prompts.records.size(), 2u);
        EXPECT_EQ (prompts.records[0].kind, "okCancel");
        EXPECT_EQ (prompts.records[0].icon, Prompts::Icon::info);
        EXPECT_EQ (prompts.records[0].title, "Remove Track");
        EXPECT_EQ (prompts.records[0].text, "Are you sure to remove the track named: B\n(file won't be erased)");
        EXPECT_EQ (prompts.records[0].buttons, juce::StringArray ({ "ok", "cancel" }));

        // Several rows: removed without a question.
        model.addTrack (b.getFullPathName(), OutputFormat::wav, true);
        prompts.records.clear();
        EXPECT_TRUE (edits (prompts).removeTracks (0, rowSet ({ 0, 3 })));
        EXPECT_TRUE (prompts.records.empty());
        EXPECT_EQ (names(), juce::StringArray ({ "C", "D" }));
        EXPECT_TRUE (a.existsAsFile() && b.existsAsFile());

        // One row deleted: its file goes, with the model's notice.
        prompts.answer (1).answer (0);
        EXPECT_TRUE (edits (prompts).deleteTracks (0, rowSet ({ 0 })));
        ASSERT_EQ (prompts.records.size(), 2u);
        EXPECT_EQ (prompts.records[0].title, "Delete Track");
        EXPECT_EQ (prompts.records[0].text, "Are you sure to delete the track named: C\n");
        EXPECT_EQ (prompts.records[1].text, "File has been deleted sucessfully");
        EXPECT_FALSE (c.exists());
        EXPECT_EQ (names(), juce::StringArray ({ "D" }));

        // Several rows deleted, after one question.
        model.addTrack (a.getFullPathName(), OutputFormat::wav, true);
        model.addTrack (b.getFullPathName(), OutputFormat::wav, true);
        prompts.answer (0);
        EXPECT_FALSE (edits (prompts).deleteTracks (0, rowSet ({ 0, 2 })));
        EXPECT_EQ (names(), juce::StringArray ({ "D", "A", "B" }));
        prompts.records.clear();
        prompts.answer (1).answer (0);
        EXPECT_TRUE (edits (prompts).deleteTracks (0, rowSet ({ 0, 2 })));
        EXPECT_EQ (prompts.records[0].title, "Delete Tracks");
        EXPECT_EQ (prompts.records[0].text, "Are you sure to delete the selected tracks ?\n");
        EXPECT_EQ (prompts.records[1].text, "Files have been deleted sucessfully");
        EXPECT_EQ (names(), juce::StringArray ({ "A" }));
        EXPECT_FALSE (d.exists() || b.exists());
        EXPECT_TRUE (a.existsAsFile());
        a.deleteFile();

        // No selected row: nothing.
        EXPECT_FALSE (edits (prompts).deleteTracks (0, {}));
        EXPECT_FALSE (edits (prompts).removeTracks (0, {}));
        EXPECT_EQ (names(), juce::StringArray ({ "A" }));
    }
}

//==============================================================================
TEST_F (TrackListEditsTest, MergeAddsTheFramesUpAndDeletesTheSecondFileInRipModeOnly)
{
    ScriptedPrompts prompts;

    for (auto mode : { ProjectType::ripVinyls, ProjectType::encodeFiles })
    {
        SCOPED_TRACE (mode);
        model.setProjectType (mode);
        model.clearTracks();
        const auto first = addWav ("One.wav", 3000);
        const auto second = addWav ("Two.wav", 5000, 22050.0);
        addWav ("Three.wav", 700);

        EXPECT_FALSE (edits (prompts).mergeWithNext (2)) << "the last row has no next track";
        EXPECT_FALSE (edits (prompts).mergeWithNext (-1));
        EXPECT_EQ (model.getNumTracks(), 3);

        workers.ran.clear();
        EXPECT_TRUE (edits (prompts).mergeWithNext (0));
        EXPECT_EQ (workers.ran, juce::StringArray ({ "merge", "move" }));
        EXPECT_EQ (names(), juce::StringArray ({ "One", "Three" }));
        EXPECT_EQ (framesOf (first), 3000 + 10000) << "the 22050 Hz track counts at 44100 Hz";
        EXPECT_EQ (second.existsAsFile(), mode == ProjectType::encodeFiles);

        // A file the user dropped in is merged but never deleted, in either mode.
        const auto dropped = temp.file ("Dropped.wav");
        ASSERT_TRUE (writeWav (dropped, makeTone (2, 800, 440.0, 44100.0), 44100.0));
        model.addTrack (dropped.getFullPathName(), OutputFormat::wav, false);
        EXPECT_TRUE (edits (prompts).mergeWithNext (1));
        EXPECT_EQ (names(), juce::StringArray ({ "One", "Three" }));
        EXPECT_EQ (framesOf (dropped), 800);
    }
    EXPECT_TRUE (prompts.records.empty());
}

TEST_F (TrackListEditsTest, MergeOfANonWavFirstTrackWritesAWavBesideItAndAFailedMergeChangesNothing)
{
    ScriptedPrompts prompts;
    const auto flac = temp.file ("Song.flac");
    ASSERT_TRUE (writeFlac (flac, makeTone (2, 2000, 440.0, 44100.0), 44100.0));
    const auto flacSize = flac.getSize();
    ASSERT_TRUE (temp.file ("Song.wav").replaceWithText ("taken"));
    model.setProjectType (ProjectType::encodeFiles);
    model.addTrack (flac.getFullPathName(), OutputFormat::flac);
    const auto second = addWav ("Two.wav", 1000);
    const auto missing = temp.file ("Missing.wav");
    model.addTrack (missing.getFullPathName(), OutputFormat::wav);

    const auto tempFiles = [] {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getNumberOfChildFiles (juce::File::findFiles);
    };
    const int tempBefore = tempFiles();

    EXPECT_TRUE (edits (prompts).mergeWithNext (0));
    const auto merged = temp.file ("Song(2).wav");
    EXPECT_EQ (model.getTrackPath (0), merged.getFullPathName());
    EXPECT_EQ (model.getTrackFormat (0), OutputFormat::wav);
    EXPECT_TRUE (model.isTrackCreatedByProgram (0));
    EXPECT_EQ (framesOf (merged), 3000);
    EXPECT_EQ (flac.getSize(), flacSize) << "the user's file stays";
    EXPECT_EQ (temp.file ("Song.wav").loadFileAsString(), "taken");
    EXPECT_TRUE (second.existsAsFile());

    // The second track's file is gone: the merge fails, both entries stay, no temporary file is left.
    EXPECT_FALSE (edits (prompts).mergeWithNext (0));
    EXPECT_EQ (names(), juce::StringArray ({ "Song(2)", "Missing" }));
    EXPECT_EQ (framesOf (merged), 3000);
    EXPECT_EQ (tempFiles(), tempBefore);

    // A cancelled merge changes nothing either.
    const auto third = addWav ("Three.wav", 500);
    workers.cancel = "merge";
    EXPECT_FALSE (edits (prompts).mergeWithNext (1));
    EXPECT_EQ (names(), juce::StringArray ({ "Song(2)", "Missing", "Three" }));
    EXPECT_EQ (framesOf (third), 500);
    EXPECT_EQ (tempFiles(), tempBefore);

    // The merged file cannot be put over the first track (Cancel in the move's window): the box says why, and
    // both tracks stay as they were.
    model.removeTrackAt (1);
    workers.cancel = "move";
    prompts.answer (0);
    EXPECT_FALSE (edits (prompts).mergeWithNext (0));
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
    EXPECT_EQ (prompts.records[0].text, "An error occured when trying to move the track\ncancelled");
    EXPECT_EQ (names(), juce::StringArray ({ "Song(2)", "Three" }));
    EXPECT_EQ (framesOf (merged), 3000);
    EXPECT_EQ (framesOf (third), 500);
    EXPECT_EQ (tempFiles(), tempBefore);
}

//==============================================================================
TEST_F (TrackListEditsTest, AlbumDataDialogs)
{
    addWav ("Track1.wav");
    model.setArtist ("Old Artist");
    model.setAlbum ("Old Album");
    model.setYear ("1977");
    model.setGenre ("Rock");

    using Field = TrackListEdits::AlbumField;
    const struct
    {
        Field field;
        const char *title, *message, *label;
        std::function<juce::String()> value;
    } cases[] = {
        { Field::artist, "Rename artist", "Old artist's name: Old Artist",
          "New artist's name:", [&] { return model.getArtist(); } },
        { Field::album, "Rename album", "Old album's name: Old Album",
          "New album's name:", [&] { return model.getAlbum(); } },
        { Field::year, "Set year", "Old year: 1977", "New album's year:", [&] { return model.getYear(); } },
        { Field::genre, "Set genre", "Old album's genre: Rock",
          "New album's genre:", [&] { return model.getGenre(); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto before = c.value();
        ScriptedPrompts prompts;
        prompts.answerText (false, "ignored").answerText (true, "");
        EXPECT_FALSE (edits (prompts).editAlbumData (c.field));
        EXPECT_FALSE (edits (prompts).editAlbumData (c.field));
        EXPECT_EQ (c.value(), before) << "cancel and an empty text change nothing";

        prompts.answerText (true, "New value");
        EXPECT_TRUE (edits (prompts).editAlbumData (c.field));
        EXPECT_EQ (c.value(), "New value");

        const auto& r = prompts.records[0];
        EXPECT_EQ (r.kind, "text");
        EXPECT_EQ (r.icon, Prompts::Icon::question);
        EXPECT_EQ (r.title, c.title);
        EXPECT_EQ (r.text, c.message);
        EXPECT_EQ (r.editorName, "newname");
        EXPECT_EQ (r.editorLabel, c.label);
        EXPECT_EQ (r.editorText, before);
        EXPECT_EQ (r.buttons, juce::StringArray ({ "cancel", "ok" }));
    }
    EXPECT_EQ (model.getNumTracks(), 1);
}
