// The track list box: its clicks, its menu and what each item starts, and its rows. What the edits do is tested
// with TrackListEdits.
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

        juce::StringArray names() const { return trackNamesOf (model); }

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

TEST_F (TrackListBox, EveryMenuItemRunsItsEditAndTellsThePageWhenTracksChanged)
{
    addWav ("One.wav", 3000);
    addWav ("Two.wav", 1000);
    addWav ("Three.wav", 700);
    ScriptedPrompts prompts;

    // A double click renames.
    prompts.answerText (true, "Intro");
    box.listBoxItemClicked (0, clickOn (box, leftButton, 2));
    EXPECT_EQ (names(), juce::StringArray ({ "Intro", "Two", "Three" }));
    EXPECT_EQ (edits, 1);

    // The menu's merge, on the clicked row.
    prompts.answer (TrackList::mergeItem);
    box.listBoxItemClicked (0, clickOn (box, rightButton));
    EXPECT_EQ (names(), juce::StringArray ({ "Intro", "Three" }));
    EXPECT_EQ (framesOf (temp.file ("Intro.wav")), 4000);
    EXPECT_EQ (edits, 2);

    // Remove acts on the box's selection.
    select ({ 0, 1 });
    box.runMenuItem (TrackList::removeTrackItem, 0);
    EXPECT_EQ (model.getNumTracks(), 0);
    EXPECT_EQ (edits, 3);

    // The album data changes the model, not the tracks; an answer that changes nothing tells nobody.
    addWav ("Four.wav");
    prompts.answer (TrackList::setYearItem).answerText (true, "1984");
    box.listBoxItemClicked (0, clickOn (box, rightButton));
    EXPECT_EQ (model.getYear(), "1984");
    select ({ 0 });
    prompts.answer (TrackList::deleteTrackItem).answer (0);
    box.listBoxItemClicked (0, clickOn (box, rightButton));
    prompts.answer (TrackList::renameTrackItem).answerText (false);
    box.listBoxItemClicked (0, clickOn (box, rightButton));
    EXPECT_EQ (names(), juce::StringArray ({ "Four" }));
    EXPECT_EQ (edits, 3);
    EXPECT_EQ (prompts.remainingAnswers(), 0);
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
