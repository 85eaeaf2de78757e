// The track list box: its clicks, its menu, rename, merge, remove, delete, the album data dialogs and its rows.
#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "ui/widgets/TrackList.h"

using namespace testing_support;

namespace
{
    // Builds a mouse event by hand, so a test can call listBoxItemClicked without a real pointer.
    // The press and the current position are the same point and the same moment, so the event
    // never reads as a drag. The point does not choose the row: callers pass the row separately,
    // and what varies here are the modifiers and the click count.
    juce::MouseEvent clickOn (juce::Component& c, juce::ModifierKeys mods, int clicks = 1)
    {
        const juce::Point<float> p (10.0f, 5.0f);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, now, p, now, clicks, false);
    }

    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);

    // Frames per channel, not samples over all channels: a stereo file of 1000 frames gives 1000.
    // The rename and merge tests use the length as a fingerprint that tells which audio ended up
    // under a name.
    int framesOf (const juce::File& file)
    {
        return readAudio (file).getNumSamples();
    }

    /** A model whose list holds WAV files of the given names and lengths in a fresh folder, and the box on it. */
    struct TrackListBox : public FreshSettingsTest
    {
        // The order of these members matters. The box holds a pointer to the model, and members
        // are destroyed in reverse order, so the box goes first, then the model, then the folder
        // with the files.
        TempFolder temp;
        AppModel model;
        TrackList box { "trackList", &model };
        // Counts the calls of onTracksEdited. Tests that need an exact number set it back to 0
        // after their setup.
        int edits = 0;

        void SetUp() override
        {
            FreshSettingsTest::SetUp();
            // The painting test reads pixels at x 200 and just below the top of a fourth row, so
            // the box must stay wider than 200 and tall enough for that row.
            box.setBounds (0, 0, 210, 110);
            box.onTracksEdited = [this] { ++edits; };
        }

        // Writes a stereo 440 Hz tone and lists it at the end of the model. It uses EXPECT because
        // a function that returns a value cannot use the ASSERT macros, so a failed write is
        // reported and the test runs on.
        juce::File addWav (const juce::String& name, int frames = 4410, double rate = 44100.0)
        {
            const auto file = temp.file (name);
            EXPECT_TRUE (writeWav (file, makeTone (2, frames, 440.0, rate), rate));
            model.addTrack (file.getFullPathName(), OutputFormat::wav, true);
            // A JUCE list box keeps its own row count and refreshes it here. Without this call,
            // selecting the row just added would be ignored.
            box.updateContent();
            return file;
        }

        juce::StringArray names() const
        {
            juce::StringArray n;
            for (int i = 0; i < model.getNumTracks(); ++i)
                n.add (model.getTrackName (i));
            return n;
        }

        // Replaces the selection with exactly these rows. The last argument of selectRow is false
        // so that each row joins the ones before it; with its default of true just the last row
        // would stay selected. Rows must already be known to the box through updateContent.
        void select (std::initializer_list<int> rows)
        {
            box.deselectAllRows();
            for (int r : rows)
                box.selectRow (r, false, false);
        }
    };
}

//==============================================================================
TEST_F (TrackListBox, ClicksMenuItemsAndIdsInOrder)
{
    addWav ("Track1.wav");
    addWav ("Track2.wav");
    ScriptedPrompts prompts;

    // A left click, a ctrl+left click and a click below the last row open nothing; the last one still counts.
    box.listBoxItemClicked (1, clickOn (box, leftButton));
    EXPECT_EQ (box.getLastClickedRow(), 1);
    // Ctrl with the left button is a case of its own because JUCE treats that combination as a
    // popup click on macOS.
    box.listBoxItemClicked (0, clickOn (box, leftButton.withFlags (juce::ModifierKeys::ctrlModifier)));
    box.listBoxItemClicked (5, clickOn (box, rightButton));
    // Row 5 does not exist in a list of two, yet it is stored as it came. Code that uses the last
    // clicked row must therefore check it against the number of tracks.
    EXPECT_EQ (box.getLastClickedRow(), 5);
    EXPECT_TRUE (prompts.records.empty());

    // A right click: the menu; dismissing it does nothing.
    prompts.answer (0);
    box.listBoxItemClicked (1, clickOn (box, rightButton));
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].kind, "menu");
    // The ids do not follow the order on screen: merging is 8 and stands before removing, which is
    // 7, while deleting is 2 and comes last. The chosen id is what the prompt hands back, so
    // moving an entry must not renumber it.
    EXPECT_EQ (prompts.records[0].menuItems,
               juce::StringArray ({ "rename track", "rename artist", "rename album", "set year", "set genre",
                                    "merge track with next one", "remove track", "delete track" }));
    EXPECT_EQ (prompts.records[0].menuItemIds, juce::Array<int> ({ 1, 3, 4, 5, 6, 8, 7, 2 }));
    EXPECT_EQ (names(), juce::StringArray ({ "Track1", "Track2" }));

    // The menu's rename starts empty, a double click's with the current name.
    prompts.answer (1).answerText (false);
    // Two scripted answers are used up in order: 1 picks the rename entry, then the text dialog is
    // cancelled. The double click further down skips the menu and needs one answer.
    box.listBoxItemClicked (1, clickOn (box, rightButton));
    prompts.answerText (false);
    box.listBoxItemClicked (0, clickOn (box, leftButton, 2));
    // The dismissed menu is record 0, the second menu 1, its text dialog 2 and the double click's
    // dialog 3. The check is an ASSERT because the loop below indexes records 2 and 3.
    ASSERT_EQ (prompts.records.size(), 4u);

    for (auto& [index, initial, name] :
         { std::tuple<int, const char*, const char*> { 2, "", "Track2" }, { 3, "Track1", "Track1" } })
    {
        const auto& r = prompts.records[(size_t) index];
        EXPECT_EQ (r.kind, "text");
        EXPECT_EQ (r.icon, Prompts::Icon::question);
        EXPECT_EQ (r.title, "Rename Track");
        EXPECT_EQ (r.text, juce::String ("Old tracks's name: ") + name);
        EXPECT_EQ (r.editorName, "newname");
        EXPECT_EQ (r.editorLabel, "New track's name:");
        EXPECT_EQ (r.editorText, initial);
    }

    // Dismissed menus and cancelled dialogs must not report an edit.
    EXPECT_EQ (edits, 0);
}

// Runs each case through the real path, from right click to menu to text dialog, on a folder
// rebuilt from scratch. Row 0 is Track3 with 1000 frames and row 1 is Other with 2000, so the
// length shows which of the two files survived. The cases with a colon, an asterisk or a question
// mark need a file system that accepts them in names, which Windows does not.
TEST_F (TrackListBox, RenameTable)
{
    // The table below stores raw pointers into this string, so it has to outlive the cases.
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
        // Both the list and the folder are emptied, since a successful case leaves renamed entries
        // and files behind. deleteRecursively removes the folder itself too, which is why it is
        // created again.
        model.clearTracks();
        temp.folder.deleteRecursively();
        temp.folder.createDirectory();
        const auto track = addWav ("Track3.wav", 1000);
        addWav ("Other.wav", 2000);
        edits = 0;

        // A new script for each case makes the record numbers start at 0 again: 0 is the menu, 1
        // the text dialog and 2 the replace question or the error box. No case has both of those.
        ScriptedPrompts prompts;
        prompts.answer (TrackList::renameTrackItem).answerText (true, c.typed);
        if (c.replaceAnswer >= 0)
            prompts.answer (c.replaceAnswer);
        // An error box waits for an answer like a question does, so it needs its own entry in the
        // script.
        if (*c.error != 0)
            prompts.answer (0);

        box.listBoxItemClicked (0, clickOn (box, rightButton));

        EXPECT_EQ (names(), juce::StringArray (c.listAfter.data(), (int) c.listAfter.size()));
        juce::StringArray files;
        for (auto& f : temp.folder.findChildFiles (juce::File::findFiles, false))
            files.add (f.getFileName());
        // The order in which a folder lists its files is not guaranteed, so the names are sorted
        // before they are compared with the table.
        files.sort (false);
        EXPECT_EQ (files, juce::StringArray (c.filesAfter.data(), (int) c.filesAfter.size()));

        // The renamed track keeps its sound.
        const auto renamed = juce::File (model.getTrackPath (0));
        // When Other is typed and the answer is yes, row 0 is Other.wav and must hold 1000 frames;
        // 2000 would mean that the replaced file had won. In the refused cases row 0 is still
        // Track3.wav, again with 1000.
        EXPECT_EQ (framesOf (renamed), 1000);

        const auto& last = prompts.records.back();
        if (*c.error != 0)
        {
            EXPECT_EQ (last.title, "Sulcora : Error");
            EXPECT_EQ (last.text, c.error);
        }
        if (c.replaceAnswer >= 0)
        {
            const auto& question = prompts.records[2];
            EXPECT_EQ (question.kind, "yesNoCancel");
            EXPECT_EQ (question.icon, Prompts::Icon::warning);
            EXPECT_EQ (question.title, "File exists");
            EXPECT_EQ (question.text, "Are you sure you want to replace the existing file ?");
            EXPECT_EQ (question.buttons, juce::StringArray ({ "yes", "no", "cancel" }));
        }
    }
}

// Calls renameTrack directly, without menu or text dialog, so the prompts recorded here are error
// boxes. The list starts with four entries: a present file, a missing one, a bare file name and an
// empty path.
TEST_F (TrackListBox, RenameOfMissingOrPathlessTracksAndOtherExtensions)
{
    const auto flac = temp.file ("Song.flac");
    ASSERT_TRUE (flac.replaceWithText ("not checked by the rename"));
    model.addTrack (flac.getFullPathName(), OutputFormat::flac);
    model.addTrack (temp.file ("Gone.wav").getFullPathName(), OutputFormat::wav);
    model.addTrack ("NoFolder.wav", OutputFormat::wav);
    model.addTrack ("", OutputFormat::wav);

    ScriptedPrompts prompts;
    box.renameTrack (0, "Intro");
    // The typed name carries no extension. The old one is kept, so Song.flac becomes Intro.flac
    // and the track's format stays FLAC.
    EXPECT_TRUE (temp.file ("Intro.flac").existsAsFile());
    EXPECT_FALSE (flac.exists());
    EXPECT_EQ (model.getTrackPath (0), temp.file ("Intro.flac").getFullPathName());
    EXPECT_EQ (model.getTrackFormat (0), OutputFormat::flac);

    // A path without a folder renames nothing.
    EXPECT_EQ (box.makeRenamedPath (2, "X"), "");
    box.renameTrack (2, "X");
    // No answer is queued at this point, because a path without a folder is turned down without a
    // message, unlike the two cases that follow.
    EXPECT_EQ (model.getTrackPath (2), "NoFolder.wav");

    prompts.answer (0).answer (0);
    box.renameTrack (1, "Back");
    // The row numbers shift between these calls. Renaming the missing track drops its entry, so
    // four entries become three and the empty path moves from row 3 to row 2. It is dropped in
    // turn, which leaves the two names checked at the end.
    box.renameTrack (2, "X"); // now the empty path
    ASSERT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (prompts.records[0].text, "Can't rename the track - file not found");
    EXPECT_EQ (prompts.records[1].text, "Bad track selected for renaming");
    EXPECT_EQ (names(), juce::StringArray ({ "Intro", "NoFolder" }));
}

// Goes through removing, which leaves files on disk, and deleting, which erases them, for one row
// and for several. The steps build on each other: each starts from the list the one before left
// behind. Both project types must behave alike.
TEST_F (TrackListBox, RemoveAndDeleteWithOneAndSeveralRows)
{
    for (auto mode : { ProjectType::ripVinyls, ProjectType::encodeFiles })
    {
        SCOPED_TRACE (mode);
        model.setProjectType (mode);
        model.clearTracks();
        const auto a = addWav ("A.wav"), b = addWav ("B.wav"), c = addWav ("C.wav"), d = addWav ("D.wav");
        ScriptedPrompts prompts;

        // One row: asked first, naming the clicked row; cancel keeps it, ok removes the entry and keeps the file.
        select ({ 1 });
        // The selection is set beforehand because calling listBoxItemClicked directly does not
        // select the row. The first answer picks the menu entry, the second replies to the
        // question: 0 cancels, 1 confirms.
        prompts.answer (TrackList::removeTrackItem).answer (0);
        box.listBoxItemClicked (1, clickOn (box, rightButton));
        EXPECT_EQ (names(), juce::StringArray ({ "A", "B", "C", "D" }));
        prompts.answer (TrackList::removeTrackItem).answer (1);
        box.listBoxItemClicked (1, clickOn (box, rightButton));
        EXPECT_EQ (names(), juce::StringArray ({ "A", "C", "D" }));
        EXPECT_TRUE (b.existsAsFile());
        // Two rounds of a menu and a question give four records, so record 1 is the first
        // question.
        ASSERT_EQ (prompts.records.size(), 4u);
        EXPECT_EQ (prompts.records[1].kind, "okCancel");
        EXPECT_EQ (prompts.records[1].icon, Prompts::Icon::info);
        EXPECT_EQ (prompts.records[1].title, "Remove Track");
        EXPECT_EQ (prompts.records[1].text, "Are you sure to remove the track named: B\n(file won't be erased)");

        // Several rows: removed without a question.
        model.addTrack (b.getFullPathName(), OutputFormat::wav, true);
        box.updateContent();
        // B was added again at the end, so the list is A, C, D, B. Rows 0 and 3 are A and B, two
        // rows that are not neighbours; removing the first must not shift the second removal onto
        // a wrong track.
        select ({ 0, 3 });
        prompts.records.clear();
        box.runMenuItem (TrackList::removeTrackItem, 0);
        EXPECT_TRUE (prompts.records.empty());
        EXPECT_EQ (names(), juce::StringArray ({ "C", "D" }));
        EXPECT_TRUE (a.existsAsFile() && b.existsAsFile());

        // One row deleted: its file goes, with the model's notice.
        select ({ 0 });
        // The 1 confirms the question and the 0 closes the notice that follows it.
        prompts.answer (1).answer (0);
        box.runMenuItem (TrackList::deleteTrackItem, 0);
        ASSERT_EQ (prompts.records.size(), 2u);
        EXPECT_EQ (prompts.records[0].title, "Delete Track");
        EXPECT_EQ (prompts.records[0].text, "Are you sure to delete the track named: C\n");
        EXPECT_EQ (prompts.records[1].text, "File has been deleted sucessfully");
        EXPECT_FALSE (c.exists());
        EXPECT_EQ (names(), juce::StringArray ({ "D" }));

        // Several rows deleted, after one question.
        model.addTrack (a.getFullPathName(), OutputFormat::wav, true);
        model.addTrack (b.getFullPathName(), OutputFormat::wav, true);
        box.updateContent();
        // The list is now D, A, B, so rows 0 and 2 are D and B, and A has to survive between them.
        select ({ 0, 2 });
        prompts.answer (0);
        box.runMenuItem (TrackList::deleteTrackItem, 0);
        EXPECT_EQ (names(), juce::StringArray ({ "D", "A", "B" }));
        prompts.records.clear();
        prompts.answer (1).answer (0);
        // The selection is not set again: declining the question above must have left both rows
        // selected.
        box.runMenuItem (TrackList::deleteTrackItem, 0);
        EXPECT_EQ (prompts.records[0].title, "Delete Tracks");
        EXPECT_EQ (prompts.records[0].text, "Are you sure to delete the selected tracks ?\n");
        EXPECT_EQ (prompts.records[1].text, "Files have been deleted sucessfully");
        EXPECT_EQ (names(), juce::StringArray ({ "A" }));
        EXPECT_FALSE (d.exists() || b.exists());
        EXPECT_TRUE (a.existsAsFile());
        // A is the last file of this round. Erasing it from disk leaves the folder empty for the
        // next project type, although the list still names it until clearTracks.
        a.deleteFile();

        // No selected row: nothing.
        box.deselectAllRows();
        // No answers are scripted, since without a selection neither entry should get as far as a
        // question, even though row 0 is passed as the clicked row.
        box.runMenuItem (TrackList::deleteTrackItem, 0);
        box.runMenuItem (TrackList::removeTrackItem, 0);
        EXPECT_EQ (names(), juce::StringArray ({ "A" }));
    }
    EXPECT_GT (edits, 0);
}

// Merging joins a row with the one after it and writes the result to the first track's file. Both
// project types give the same list and length; they differ in what happens to the second file.
TEST_F (TrackListBox, MergeAddsTheFramesUpAndDeletesTheSecondFileInRipModeOnly)
{
    for (auto mode : { ProjectType::ripVinyls, ProjectType::encodeFiles })
    {
        SCOPED_TRACE (mode);
        model.setProjectType (mode);
        model.clearTracks();
        const auto first = addWav ("One.wav", 3000);
        // The other rate makes the merge resample: 5000 frames at 22050 Hz last as long as 10000
        // at 44100 Hz, so the sum is 13000 and not 8000.
        const auto second = addWav ("Two.wav", 5000, 22050.0);
        addWav ("Three.wav", 700);
        edits = 0;

        box.runMenuItem (TrackList::mergeItem, 2); // the last row: nothing
        EXPECT_EQ (model.getNumTracks(), 3);

        box.runMenuItem (TrackList::mergeItem, 0);
        EXPECT_EQ (names(), juce::StringArray ({ "One", "Three" }));
        EXPECT_EQ (framesOf (first), 3000 + 10000) << "the 22050 Hz track counts at 44100 Hz";
        // In encode mode the second file belongs to the user and stays on disk. In rip mode it is
        // deleted once its sound is in the first.
        EXPECT_EQ (second.existsAsFile(), mode == ProjectType::encodeFiles);
        // Exactly one edit also proves that the attempt on the last row, which has nothing after
        // it, reported none.
        EXPECT_EQ (edits, 1);
    }
}

TEST_F (TrackListBox, MergeOfANonWavFirstTrackWritesAWavBesideItAndAFailedMergeChangesNothing)
{
    const auto flac = temp.file ("Song.flac");
    ASSERT_TRUE (writeFlac (flac, makeTone (2, 2000, 440.0, 44100.0), 44100.0));
    const auto flacSize = flac.getSize();
    // Occupies the obvious name for the result, so the merge has to step aside to Song(2).wav
    // instead of overwriting it.
    ASSERT_TRUE (temp.file ("Song.wav").replaceWithText ("taken"));
    model.setProjectType (ProjectType::encodeFiles);
    model.addTrack (flac.getFullPathName(), OutputFormat::flac);
    const auto second = addWav ("Two.wav", 1000);
    const auto missing = temp.file ("Missing.wav");
    model.addTrack (missing.getFullPathName(), OutputFormat::wav);
    box.updateContent();

    const auto tempFiles = [] {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getNumberOfChildFiles (juce::File::findFiles);
    };
    // Counted before both merges, so the comparison at the end covers what the successful one
    // leaves behind as well as the failed one.
    const int tempBefore = tempFiles();

    box.runMenuItem (TrackList::mergeItem, 0);
    const auto merged = temp.file ("Song(2).wav");
    EXPECT_EQ (model.getTrackPath (0), merged.getFullPathName());
    EXPECT_EQ (model.getTrackFormat (0), OutputFormat::wav);
    // 2000 frames from the FLAC file plus 1000 from Two.wav.
    EXPECT_EQ (framesOf (merged), 3000);
    EXPECT_EQ (flac.getSize(), flacSize) << "the user's file stays";
    EXPECT_EQ (temp.file ("Song.wav").loadFileAsString(), "taken");
    EXPECT_TRUE (second.existsAsFile());

    // The second track's file is gone: the merge fails, both entries stay, no temporary file is left.
    box.runMenuItem (TrackList::mergeItem, 0);
    // The first merge consumed Two.wav's entry, so the row after Song(2) is now the missing file.
    // The merged WAV must still have its 3000 frames, which shows that a failure does not touch
    // the first track.
    EXPECT_EQ (names(), juce::StringArray ({ "Song(2)", "Missing" }));
    EXPECT_EQ (framesOf (merged), 3000);
    EXPECT_EQ (tempFiles(), tempBefore);
}

TEST_F (TrackListBox, AlbumDataDialogs)
{
    addWav ("Track1.wav");
    model.setArtist ("Old Artist");
    model.setAlbum ("Old Album");
    model.setYear ("1977");
    model.setGenre ("Rock");

    const struct
    {
        // The item is both the menu answer and the dialog under test. The value is a function, not
        // a string, so that it reads the model afresh before and after each dialog.
        int item;
        const char *title, *message, *label;
        std::function<juce::String()> value;
    } cases[] = {
        { TrackList::renameArtistItem, "Rename artist", "Old artist's name: Old Artist",
          "New artist's name:", [&] { return model.getArtist(); } },
        { TrackList::renameAlbumItem, "Rename album", "Old album's name: Old Album",
          "New album's name:", [&] { return model.getAlbum(); } },
        { TrackList::setYearItem, "Set year", "Old year: 1977", "New album's year:", [&] { return model.getYear(); } },
        { TrackList::setGenreItem, "Set genre", "Old album's genre: Rock",
          "New album's genre:", [&] { return model.getGenre(); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto before = c.value();
        ScriptedPrompts prompts;
        // The cancelled dialog carries a typed text on purpose: if cancelling were ignored, the
        // model would show it.
        prompts.answer (c.item).answerText (false, "ignored");
        box.listBoxItemClicked (0, clickOn (box, rightButton));
        prompts.answer (c.item).answerText (true, "");
        box.listBoxItemClicked (0, clickOn (box, rightButton));
        EXPECT_EQ (c.value(), before) << "cancel and an empty text change nothing";

        prompts.answer (c.item).answerText (true, "New value");
        box.listBoxItemClicked (0, clickOn (box, rightButton));
        EXPECT_EQ (c.value(), "New value");

        // Record 1 is the text dialog of the cancelled first round, opened while the model still
        // held the old value. Later dialogs would not do for every field, as the last round
        // changes the value.
        const auto& r = prompts.records[1];
        EXPECT_EQ (r.kind, "text");
        EXPECT_EQ (r.icon, Prompts::Icon::question);
        EXPECT_EQ (r.title, c.title);
        EXPECT_EQ (r.text, c.message);
        EXPECT_EQ (r.editorName, "newname");
        EXPECT_EQ (r.editorLabel, c.label);
        EXPECT_EQ (r.editorText, before);
        EXPECT_EQ (r.buttons, juce::StringArray ({ "cancel", "ok" }));
    }
    EXPECT_EQ (edits, 0) << "album data leaves the tracks alone";
}

TEST_F (TrackListBox, RowsArePaintedWithTheSelectedFill)
{
    // A fixed look and feel keeps the pixels from depending on the application's own. It is a
    // local while the box belongs to the fixture, so the box must let go of it before the test
    // ends.
    juce::LookAndFeel_V2 lookAndFeel;
    box.setLookAndFeel (&lookAndFeel);
    addWav ("First.wav");
    addWav ("Second.wav");
    select ({ 1 });

    const auto image = box.createComponentSnapshot (box.getLocalBounds());
    const int rowHeight = box.getRowHeight();
    const auto selectedFill = juce::Colour (230, 230, 230);

    // Samples the middle of each row's height at x 200, far to the right of these short names, so
    // that the background is read and not a letter.
    EXPECT_EQ (image.getPixelAt (200, rowHeight + rowHeight / 2), selectedFill);
    EXPECT_NE (image.getPixelAt (200, rowHeight / 2), selectedFill);

    // The name is drawn in black from x 5 on.
    auto darkestIn = [&] (int row)
    {
        // Starts from full brightness and keeps the darkest pixel in the first 60 columns of the
        // row. Text edges are smoothed, so the checks ask for less than 0.2 and not for pure
        // black.
        float darkest = 1.0f;
        for (int y = row * rowHeight; y < (row + 1) * rowHeight; ++y)
            for (int x = 0; x < 60; ++x)
                darkest = juce::jmin (darkest, image.getPixelAt (x, y).getBrightness());
        return darkest;
    };
    EXPECT_LT (darkestIn (0), 0.2f);
    EXPECT_LT (darkestIn (1), 0.2f);
    EXPECT_EQ (image.getPixelAt (200, 3 * rowHeight + 2), image.getPixelAt (200, rowHeight / 2))
        << "rows past the end paint nothing";
    box.setLookAndFeel (nullptr);
}
