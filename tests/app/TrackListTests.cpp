#include "support/TestSupport.h"
#include "app/AppModel.h"

using namespace testing_support;

using TrackListTest = FreshSettingsTest;

namespace
{
    // Ranges are half open, so row 2 is added as 2 to 3, and neighbours join: { 1, 2, 3 } becomes
    // the single range 1 to 4. An empty list gives an empty selection.
    juce::SparseSet<int> rowsOf (std::initializer_list<int> rows)
    {
        juce::SparseSet<int> set;

        for (auto row : rows)
            set.addRange ({ row, row + 1 });

        return set;
    }

    /** Four track files in a temporary folder, listed in order "a" to "d". */
    struct FourTracks
    {
        // The model is held by reference and must outlive this object, so tests declare it first.
        // createdByProgram goes into each entry and matters to deleteAllTrackFiles, which leaves
        // files alone when it is false.
        explicit FourTracks (AppModel& m, bool createdByProgram = true) : model (m)
        {
            for (auto name : { "a", "b", "c", "d" })
            {
                auto file = temp.file (juce::String (name) + ".wav");
                // EXPECT and not ASSERT, because GoogleTest's fatal assertions return from the
                // function and cannot be used in a constructor.
                EXPECT_TRUE (file.replaceWithText (name));
                files.add (file);
                model.addTrack (file.getFullPathName(), OutputFormat::wav, createdByProgram);
            }
        }

        // Counts by order of creation, not by the model's current rows: path (2) is still "c"
        // after the model has dropped row 0.
        juce::String path (int i) const { return files[i].getFullPathName(); }

        TempFolder temp;
        AppModel& model;
        juce::Array<juce::File> files;
    };

    const juce::String errorTitle = "Sulcora : Error";

    // Holds with a language file loaded too, since the title and the button of the error box are
    // not translated. The text must be given as it is shown, so translated if a language is
    // active.
    void expectError (const PromptRecord& record, const juce::String& text)
    {
        EXPECT_EQ (record.kind, "message");
        EXPECT_EQ (record.icon, Prompts::Icon::warning);
        EXPECT_EQ (record.title, errorTitle);
        EXPECT_EQ (record.text, text);
        EXPECT_EQ (record.buttons, juce::StringArray ({ "ok" }));
    }

    // Fits runs without a language file only: unlike the error box, the success box has its title
    // and button translated.
    void expectSuccess (const PromptRecord& record, const juce::String& text)
    {
        EXPECT_EQ (record.kind, "message");
        EXPECT_EQ (record.icon, Prompts::Icon::info);
        EXPECT_EQ (record.title, "Success");
        EXPECT_EQ (record.text, text);
        EXPECT_EQ (record.buttons, juce::StringArray ({ "ok" }));
    }
}

//==============================================================================
TEST_F (TrackListTest, QueriesOutOfRangeGiveEmptyResults)
{
    AppModel model;
    model.addTrack ("/music/side A/Track 01.wav", OutputFormat::wav);
    model.addTrack ("/music/archive.tar.flac", OutputFormat::flac);
    model.addTrack ("/music/no extension", OutputFormat::wav);

    EXPECT_EQ (model.getTrackName (0), "Track 01");
    // Only the last extension is cut off, so "archive.tar.flac" keeps its ".tar".
    EXPECT_EQ (model.getTrackName (1), "archive.tar");
    EXPECT_EQ (model.getTrackName (2), "no extension");
    EXPECT_EQ (model.getTrackFormat (1), OutputFormat::flac);

    // With three tracks, 3 is the first row past the end. Such rows are answered with an empty
    // string, -1 or false, so a caller must allow for a format that is no OutputFormat.
    for (int i : { -1, 3, 100 })
    {
        EXPECT_EQ (model.getTrackPath (i), "") << i;
        EXPECT_EQ (model.getTrackName (i), "") << i;
        EXPECT_EQ (model.getTrackFormat (i), -1) << i;
        EXPECT_FALSE (model.isTrackCreatedByProgram (i)) << i;
    }

    EXPECT_EQ (model.indexOfTrack ("/music/archive.tar.flac"), 1);
    // Paths are matched as plain text: a different case or a trailing slash makes another path.
    EXPECT_EQ (model.indexOfTrack ("/music/ARCHIVE.tar.flac"), -1);
    EXPECT_TRUE (model.containsTrack ("/music/no extension"));
    EXPECT_FALSE (model.containsTrack ("/music/no extension/"));
}

TEST_F (TrackListTest, PathsAreUniqueAndCaseSensitive)
{
    AppModel model;
    EXPECT_TRUE (model.addTrack ("/m/one.wav", OutputFormat::wav));
    // The refused duplicate must leave the first entry as it was, so the format stays wav and the
    // count stays 1.
    EXPECT_FALSE (model.addTrack ("/m/one.wav", OutputFormat::flac));
    EXPECT_EQ (model.getNumTracksAdded(), 1);
    EXPECT_EQ (model.getTrackFormat (0), OutputFormat::wav);

    EXPECT_TRUE (model.addTrack ("/m/ONE.wav", OutputFormat::wav));
    EXPECT_EQ (model.getNumTracks(), 2);
    EXPECT_EQ (model.getNumTracksAdded(), 2);

    // Insertion keeps paths unique too but does not count as an addition.
    EXPECT_FALSE (model.insertTrack (0, "/m/ONE.wav", OutputFormat::wav));
    // Positions run from 0 up to and including the current size. Starting from one, ONE, the first
    // insertion gives first, one, ONE; position 3 then equals the size and appends last; position
    // 1 finally puts second behind first.
    EXPECT_TRUE (model.insertTrack (0, "/m/first.wav", OutputFormat::wav));
    EXPECT_TRUE (model.insertTrack (3, "/m/last.wav", OutputFormat::wav));
    EXPECT_TRUE (model.insertTrack (1, "/m/second.wav", OutputFormat::aiff, true));
    EXPECT_EQ (trackPathsOf (model),
               juce::StringArray ({ "/m/first.wav", "/m/second.wav", "/m/one.wav", "/m/ONE.wav", "/m/last.wav" }));
    EXPECT_EQ (model.getNumTracksAdded(), 2);
    EXPECT_TRUE (model.isTrackCreatedByProgram (1));
    EXPECT_FALSE (model.isTrackCreatedByProgram (0));

    // Removals do not lower the count of additions.
    model.removeTrack ("/m/one.wav");
    model.clearTracks();
    EXPECT_EQ (model.getNumTracks(), 0);
    EXPECT_EQ (model.getNumTracksAdded(), 2);
}

TEST_F (TrackListTest, ChangesTouchOnlyEntriesInRange)
{
    AppModel model;
    model.addTrack ("/m/a.wav", OutputFormat::wav);
    model.addTrack ("/m/b.wav", OutputFormat::wav);

    // An empty path means that the path is kept and only the format changes. The return value is
    // the format now set, or -1 when the row does not exist.
    EXPECT_EQ (model.setTrack (1, OutputFormat::flac, ""), OutputFormat::flac);
    EXPECT_EQ (model.getTrackPath (1), "/m/b.wav");
    EXPECT_EQ (model.getTrackFormat (1), OutputFormat::flac);

    EXPECT_EQ (model.setTrack (0, OutputFormat::oggVorbis, "/m/a2.ogg"), OutputFormat::oggVorbis);
    EXPECT_EQ (model.getTrackPath (0), "/m/a2.ogg");

    // Row 2 equals the size here. insertTrack would append at that position, but setTrack changes
    // existing entries only.
    EXPECT_EQ (model.setTrack (2, OutputFormat::wav, "/m/x.wav"), -1);
    EXPECT_EQ (model.setTrack (-1, OutputFormat::wav, "/m/x.wav"), -1);

    // Changing the path leaves the format alone: row 0 stays oggVorbis under a name ending in
    // ".wav", as checked at the end.
    model.setTrackPath (0, "/m/renamed.wav");
    model.setTrackPath (2, "/m/ignored.wav");
    model.setTrackPath (-1, "/m/ignored.wav");
    model.removeTrackAt (5);
    model.removeTrackAt (-1);
    model.removeTrack ("/m/not listed.wav");

    EXPECT_EQ (trackPathsOf (model), juce::StringArray ({ "/m/renamed.wav", "/m/b.wav" }));
    EXPECT_EQ (model.getTrackFormat (0), OutputFormat::oggVorbis);
}

TEST_F (TrackListTest, RemovingRowsKeepsTheOthersInOrder)
{
    const struct
    {
        // Rows mean positions before anything is removed. { 0, 2 } takes "a" and "c"; removing row
        // 0 and then row 2 one after the other would take "a" and "d". Rows past the end are
        // skipped, so { 2, 4, 9 } removes just "c".
        std::initializer_list<int> rows;
        std::initializer_list<const char*> left;
    } cases[] = {
        { { 0, 2 }, { "b", "d" } }, { { 1, 2, 3 }, { "a" } },           { { 3 }, { "a", "b", "c" } },
        { { 0, 1, 2, 3 }, {} },     { { 2, 4, 9 }, { "a", "b", "d" } }, { {}, { "a", "b", "c", "d" } },
    };

    for (const auto& c : cases)
    {
        AppModel model;

        for (auto name : { "a", "b", "c", "d" })
            model.addTrack (name, OutputFormat::wav);

        model.removeTracksFromList (rowsOf (c.rows));
        EXPECT_EQ (trackPathsOf (model), juce::StringArray (c.left)) << juce::StringArray (c.left).joinIntoString (",");
    }
}

TEST_F (TrackListTest, TempFilesOnlyGrow)
{
    AppModel model;
    model.addTempFile ("/tmp/x.wav");
    model.addTempFile ("/tmp/x.wav");
    model.resetProject();
    // The same path is kept twice and the reset drops neither, so code that goes through this list
    // can meet a path more than once.
    EXPECT_EQ (model.getTempFiles(), std::vector<juce::String> ({ "/tmp/x.wav", "/tmp/x.wav" }));
}

//==============================================================================
TEST_F (TrackListTest, DeleteTrackFileReportsEachOutcome)
{
    enum class Kind
    {
        present,
        missing,
        undeletable,
        emptyFolder
    };

    const struct
    {
        Kind kind;
        bool isSuccess;
        const char* text;
        int tracksWhileShown, tracksAfter;
    } cases[] = {
        { Kind::present, true, "File has been deleted sucessfully", 2, 2 },
        { Kind::missing, false, "An error occured when trying to delete the track - file not found", 3, 2 },
        { Kind::undeletable, false, "An error occured when trying to delete the track\na folder has that name", 3, 3 },
        { Kind::emptyFolder, false, "An error occured when trying to delete the track\na folder has that name", 3, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        AppModel model;
        FourTracks tracks (model);
        model.removeTrackAt (3);
        const auto file = tracks.files[1];

        if (c.kind == Kind::missing)
            file.deleteFile();
        else if (c.kind == Kind::undeletable)
        {
            makeUndeletable (file);
        }
        else if (c.kind == Kind::emptyFolder)
        {
            EXPECT_TRUE (file.deleteFile() && file.createDirectory().wasOk());
        }

        const bool stays = c.kind == Kind::undeletable || c.kind == Kind::emptyFolder;
        ScriptedPrompts prompts;
        prompts.answer (0);
        int tracksWhileShown = -1;
        prompts.onPrompt = [&] (const PromptRecord&) { tracksWhileShown = model.getNumTracks(); };

        model.deleteTrackFile (1);

        ASSERT_EQ (prompts.records.size(), 1u);

        if (c.isSuccess)
            expectSuccess (prompts.records[0], c.text);
        else
            expectError (prompts.records[0], c.text);

        EXPECT_EQ (tracksWhileShown, c.tracksWhileShown);
        EXPECT_EQ (model.getNumTracks(), c.tracksAfter);
        EXPECT_EQ (model.containsTrack (file.getFullPathName()), stays);
        EXPECT_EQ (file.exists(), stays);
        EXPECT_TRUE (tracks.files[0].existsAsFile());
        EXPECT_TRUE (tracks.files[2].existsAsFile());
    }
}

TEST_F (TrackListTest, DeleteTrackFileOutOfRangeDoesNothing)
{
    AppModel model;
    FourTracks tracks (model);
    // No answer is queued, since no box may appear for a row outside 0 to 3.
    ScriptedPrompts prompts;
    model.deleteTrackFile (4);
    model.deleteTrackFile (-1);
    EXPECT_TRUE (prompts.records.empty());
    EXPECT_EQ (model.getNumTracks(), 4);
}

TEST_F (TrackListTest, RemoveTracksWithFilesDeletesExactlyTheSelectedOnes)
{
    // One file already gone counts as deleted; one that cannot be deleted is a failure, and the others are
    // deleted all the same.
    const struct
    {
        bool secondUndeletable;
        bool isSuccess;
        const char* text;
    } cases[] = {
        { false, true, "Files have been deleted sucessfully" },
        { true, false, "Errors occured when trying to delete the tracks - Not all track may have been deleted" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        AppModel model;
        FourTracks tracks (model, false);
        tracks.files[0].deleteFile();

        if (c.secondUndeletable)
            makeUndeletable (tracks.files[2]);

        ScriptedPrompts prompts;
        prompts.answer (0);
        model.removeTracks (rowsOf ({ 0, 2, 3 }), true);

        ASSERT_EQ (prompts.records.size(), 1u);

        if (c.isSuccess)
            expectSuccess (prompts.records[0], c.text);
        else // the file that stayed, and why, below the text
            expectError (prompts.records[0],
                         juce::String (c.text) + "\n" + tracks.path (2) + ": a folder has that name");

        EXPECT_EQ (trackPathsOf (model), juce::StringArray (tracks.path (1)));
        EXPECT_TRUE (tracks.files[1].existsAsFile());
        EXPECT_EQ (tracks.files[2].exists(), c.secondUndeletable);
        EXPECT_FALSE (tracks.files[3].exists());
    }
}

TEST_F (TrackListTest, RemoveTracksWithoutFilesShowsNothingAndKeepsTheFiles)
{
    AppModel model;
    FourTracks tracks (model);
    ScriptedPrompts prompts;
    // These tracks are marked as created by the program, and still their files stay, because the
    // second argument alone decides about deletion.
    model.removeTracks (rowsOf ({ 1, 3 }), false);
    EXPECT_TRUE (prompts.records.empty());
    EXPECT_EQ (trackPathsOf (model), juce::StringArray (tracks.path (0), tracks.path (2)));

    for (auto& file : tracks.files)
        EXPECT_TRUE (file.existsAsFile());
}

TEST_F (TrackListTest, DeleteAllTrackFilesInRipModeDeletesOnlyWhatTheProgramWrote)
{
    enum class Kind
    {
        present,
        missing,
        undeletable
    };

    struct Track
    {
        Kind kind;
        bool createdByProgram;
    };

    const struct
    {
        const char* name;
        std::vector<Track> tracks;
        bool showSummary;
        juce::String errorText, successText; // at most one of them
    } cases[] = {
        { "one of three missing",
          { { Kind::present, true }, { Kind::missing, true }, { Kind::present, true } },
          true,
          "1error(s) occured when trying to delete the track(s)",
          {} },
        { "all deleted, summary",
          { { Kind::present, true }, { Kind::present, true } },
          true,
          {},
          "All Files have been deleted sucessfully" },
        { "all deleted, no summary", { { Kind::present, true }, { Kind::present, true } }, false, {}, {} },
        { "two failures, no summary",
          { { Kind::undeletable, true }, { Kind::missing, true }, { Kind::present, true } },
          false,
          "2error(s) occured when trying to delete the track(s)",
          {} },
        { "files the user brought stay and are not failures",
          { { Kind::present, false }, { Kind::missing, false }, { Kind::present, true } },
          true,
          {},
          "All Files have been deleted sucessfully" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        AppModel model;
        juce::Array<juce::File> files;

        for (size_t i = 0; i < c.tracks.size(); ++i)
        {
            const auto file = temp.file ("Track" + juce::String ((int) i + 1) + ".wav");

            if (c.tracks[i].kind == Kind::present)
                file.replaceWithText ("audio");
            else if (c.tracks[i].kind == Kind::undeletable)
                makeUndeletable (file);

            files.add (file);
            model.addTrack (file.getFullPathName(), OutputFormat::wav, c.tracks[i].createdByProgram);
        }

        ScriptedPrompts prompts;

        if (c.errorText.isNotEmpty() || c.successText.isNotEmpty())
            prompts.answer (0);

        model.deleteAllTrackFiles (c.showSummary);

        EXPECT_EQ (model.getNumTracks(), 0);

        if (c.errorText.isNotEmpty())
        {
            // Each file that could not be deleted, and why, below the text.
            auto expected = c.errorText;
            for (size_t i = 0; i < c.tracks.size(); ++i)
                if (c.tracks[i].createdByProgram && c.tracks[i].kind != Kind::present)
                    expected << "\n"
                             << files[(int) i].getFullPathName() << ": "
                             << (c.tracks[i].kind == Kind::missing ? "file or folder not found"
                                                                   : "a folder has that name");
            ASSERT_EQ (prompts.records.size(), 1u);
            expectError (prompts.records[0], expected);
        }
        else if (c.successText.isNotEmpty())
        {
            ASSERT_EQ (prompts.records.size(), 1u);
            expectSuccess (prompts.records[0], c.successText);
        }
        else
        {
            EXPECT_TRUE (prompts.records.empty());
        }

        for (size_t i = 0; i < c.tracks.size(); ++i)
        {
            const bool shouldStay = c.tracks[i].kind == Kind::undeletable
                                    || (c.tracks[i].kind == Kind::present && ! c.tracks[i].createdByProgram);
            EXPECT_EQ (files[(int) i].exists(), shouldStay) << i;
        }
    }
}

TEST_F (TrackListTest, DeleteAllTrackFilesInEncodeModeLeavesListAndFiles)
{
    AppModel model;
    // The project type is what protects the files here, as FourTracks marks them as created by the
    // program by default.
    model.setProjectType (ProjectType::encodeFiles);
    FourTracks tracks (model);
    // If the deletion ran, this missing file would count as an error and open a box. That none
    // appears, although a summary is asked for, shows that nothing is attempted.
    tracks.files[3].deleteFile();

    ScriptedPrompts prompts;
    model.deleteAllTrackFiles (true);

    EXPECT_TRUE (prompts.records.empty());
    EXPECT_EQ (model.getNumTracks(), 4);

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (tracks.files[i].existsAsFile());
}

TEST_F (TrackListTest, ResetProjectPreparesANewRecording)
{
    AppModel model;
    model.setRootDir ("/srv/root");
    model.setDestDir ("/srv/root/Artist - Album");
    model.setAlbum ("Album");
    model.setArtist ("Artist");
    model.setFrontCover (juce::File ("/srv/front.jpg"));
    model.addTrack ("/srv/root/Track1.wav", OutputFormat::wav, true);
    model.addTempFile ("/tmp/t.wav");
    model.recordState() = RecordState::trackStarted;
    model.setOutputFormat (OutputFormat::flac);
    model.lockDestDir(); // as the capture that made the track did

    model.resetProject();

    EXPECT_EQ (model.getDestDir(), model.getRootDir());
    EXPECT_EQ (model.getRootDir(), "/srv/root");
    EXPECT_EQ (model.getNumTracks(), 0);
    EXPECT_EQ (model.recordState().load(), RecordState::noCapture);
    EXPECT_EQ (model.getNumTracksAdded(), 0);
    EXPECT_FALSE (model.isDestDirLocked());

    EXPECT_EQ (model.getAlbum(), "Album");
    EXPECT_EQ (model.getArtist(), "Artist");
    EXPECT_EQ (model.getFrontCover(), juce::File ("/srv/front.jpg"));
    EXPECT_EQ (model.getTempFiles().size(), 1u);
    EXPECT_EQ (model.getOutputFormat(), OutputFormat::flac);

    // Numbering of the next capture starts again at the first addition.
    model.addTrack ("/srv/root/Track1.wav", OutputFormat::wav, true);
    EXPECT_EQ (model.getNumTracksAdded(), 1);
}

TEST_F (TrackListTest, MessagesAreTranslatedButTheErrorBoxTitleAndButtonAreNot)
{
    const ScopedLanguage lang (
        "tr", "\"Success\" = \"Erfolg\"\n"
              "\"ok\" = \"gut\"\n"
              "\"Sulcora : Error\" = \"Fehler\"\n"
              "\"File has been deleted sucessfully\" = \"Datei entfernt\"\n"
              "\"An error occured when trying to delete the track - file not found\" = \"Nicht da\"\n"
              "\"error(s) occured when trying to delete the track(s)\" = \" Fehler beim Entfernen\"\n");

    AppModel model;
    FourTracks tracks (model);
    tracks.files[1].deleteFile();
    tracks.files[2].deleteFile();

    ScriptedPrompts prompts;
    prompts.answer (0).answer (0).answer (0);
    model.deleteTrackFile (0);
    model.deleteTrackFile (0);
    model.deleteAllTrackFiles (true);

    ASSERT_EQ (prompts.records.size(), 3u);
    EXPECT_EQ (prompts.records[0].title, "Erfolg");
    EXPECT_EQ (prompts.records[0].text, "Datei entfernt");
    EXPECT_EQ (prompts.records[0].buttons, juce::StringArray ({ "gut" }));
    expectError (prompts.records[1], "Nicht da");
    expectError (prompts.records[2], "1 Fehler beim Entfernen\n" + tracks.path (2) + ": file or folder not found");
}
