// The wizard frame: titles, captions and Back per page, navigation, Help, Cancel, drops, "REFRESH" and teardown.
#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "capture/CaptureController.h"
#include "capture/CaptureCallback.h"
#include "capture/TrackPlayer.h"
#include "capture/RecordingWriter.h"
#include "capture/StallingStream.h"
#include "support/ProgressWindowWatcher.h"
#include "support/TestAudioDevice.h"
#include "support/WizardFixture.h"
#include "ui/WizardFrame.h"
#include "ui/pages/AlbumPage.h"
#include "ui/pages/CapturePage.h"
#include "ui/pages/FinalPage.h"
#include "ui/pages/TrackPage.h"

using namespace testing_support;

namespace
{
    // Drives a whole wizard window through its buttons, drops and messages, and checks the page
    // shown, the captions and the boxes that open. A test makes its ScriptedPrompts first, queues
    // the answers, presses a button through the fixture, then reads the recorded prompts. The
    // frame and its pages share two globals, currentPageIndex and wizardPages, so the tests read
    // them directly and one test writes the index itself. Some state outlives a wizard: the stored
    // output format, the saved track list, the language setting and the audio singletons. Tests
    // that change it put it back, or later ones would start from the wrong place. The recording
    // tests use WizardWithDevice, which adds a test audio device and cleans up the singletons.
    constexpr int rip = ProjectType::ripVinyls, encode = ProjectType::encodeFiles;
}

//==============================================================================
TEST (WizardFrame, StartsOnTheFirstPageWithTheLayoutOfTheWindow)
{
    // Declared before the wizard here and in the other tests: locals are destroyed in reverse
    // order, so the scripted answers are still in place while the window is torn down.
    ScriptedPrompts prompts;
    Wizard w;

    EXPECT_EQ (w.frame->getName(), "Main Component");
    EXPECT_EQ (w.title(), "Sulcora -- Page 1 / 7");
    EXPECT_EQ (currentPageIndex, 0);
    EXPECT_EQ (wizardPages.size(), 7);
    EXPECT_EQ (w.visiblePage(), 0);
    EXPECT_FALSE (w.frame->getBackButton().isVisible());

    // The bounds below hold for this size: the button row starts at 350 and ends at 375, 5 pixels
    // above the bottom edge, and the pages end at 345, 5 pixels above the row.
    w.frame->setSize (435, 380);
    // The buttons are 70 wide. Back spans 86 to 156 and touches Help, Cancel spans 258 to 328, and
    // Next spans 344 to 414, which leaves 21 pixels on the right.
    const struct
    {
        juce::TextButton& button;
        const char* caption;
        const char* tooltip;
        int x;
    } buttons[] = { { w.frame->getBackButton(), "Back", "Go to previous page", 86 },
                    { w.frame->getHelpButton(), "Help", "Display a quick help about the current page", 156 },
                    { w.frame->getCancelButton(), "Cancel", "Cancel everything and quit the application", 258 },
                    { w.frame->getNextButton(), "Next", "Go to next page", 344 } };
    for (auto& b : buttons)
    {
        EXPECT_EQ (b.button.getButtonText(), b.caption);
        EXPECT_EQ (b.button.getTooltip(), b.tooltip);
        EXPECT_EQ (b.button.getBounds(), juce::Rectangle<int> (b.x, 350, 70, 25)) << b.caption;
    }
    for (auto* page : wizardPages)
        EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 0, 435, 345));
}

TEST (WizardFrame, TitleNextCaptionAndBackFollowThePageAndTheMode)
{
    // The mode matters on two pages: page index 4 shows Back in Encode mode but not in Rip mode,
    // and page index 5 turns Next into "Finish" in Encode mode. A locked output folder hides Back
    // on the album page, index 2. Titles count from 1, so index 4 reads "Page 5 / 7".
    const struct
    {
        int mode, page;
        bool locked;
        const char* title;
        const char* next;
        const char* tooltip;
        bool back;
    } cases[] = {
        { rip, 0, false, "Sulcora -- Page 1 / 7", "Next", "Go to next page", false },
        { rip, 1, false, "Sulcora -- Page 2 / 7", "Next", "Go to next page", true },
        { rip, 2, false, "Sulcora -- Page 3 / 7", "Next", "Go to next page", true },
        { rip, 2, true, "Sulcora -- Page 3 / 7", "Next", "Go to next page", false },
        { rip, 3, false, "Sulcora -- Page 4 / 7", "Next", "Go to next page", true },
        { rip, 4, false, "Sulcora -- Page 5 / 7", "Next", "Go to next page", false },
        { rip, 5, false, "Sulcora -- Page 6 / 7", "Next", "Go to next page", true },
        { rip, 6, false, "Sulcora -- Page 7 / 7", "Quit", "Quit the application", false },
        { encode, 0, false, "Sulcora -- Page 1 / 7", "Next", "Go to next page", false },
        { encode, 4, false, "Sulcora -- Page 5 / 7", "Next", "Go to next page", true },
        { encode, 5, false, "Sulcora -- Page 6 / 7", "Finish", "Encode tracks", true },
        { encode, 6, false, "Sulcora -- Page 7 / 7", "Quit", "Quit the application", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("mode ") + juce::String (c.mode) + " page " + juce::String (c.page)
                      + (c.locked ? " locked" : ""));
        // A new wizard for each case, so that a locked folder or a mode from one row cannot reach
        // the next.
        ScriptedPrompts prompts;
        Wizard w;
        // Mode and lock are set before showPage(), because the captions and Back are checked right
        // after that call with no other refresh.
        w.model().setProjectType (c.mode);
        if (c.locked)
            w.model().lockDestDir();

        w.frame->showPage (c.page);

        EXPECT_EQ (currentPageIndex, c.page);
        EXPECT_EQ (w.visiblePage(), c.page);
        EXPECT_EQ (w.title(), c.title);
        EXPECT_EQ (w.frame->getNextButton().getButtonText(), c.next);
        EXPECT_EQ (w.frame->getNextButton().getTooltip(), c.tooltip);
        EXPECT_EQ (w.frame->getBackButton().isVisible(), c.back);
    }
}

//==============================================================================
TEST (WizardNavigation, RipModeWalksEveryPageForwardAndBack)
{
    ScriptedPrompts prompts;
    Wizard w;

    // Six presses lead from index 0 to index 6 without a track in the list; an empty list blocks
    // no step in Rip mode.
    for (int expected = 1; expected <= 6; ++expected)
    {
        w.next();
        EXPECT_EQ (currentPageIndex, expected);
        EXPECT_EQ (w.visiblePage(), expected);
    }

    // The walk back starts at 5 because the final page shows no Back. It also passes index 4,
    // where Rip mode hides the button, and a further w.back() from there must still reach 3.
    w.frame->showPage (5);
    for (int expected = 4; expected >= 0; --expected)
    {
        w.back();
        EXPECT_EQ (currentPageIndex, expected);
    }
    // Reaching the last page must not quit by itself, and no step of this walk may open a box.
    EXPECT_EQ (w.quits, 0);
    EXPECT_EQ (prompts.records.size(), 0u);
}

TEST (WizardNavigation, EncodeModeJumpsBetweenTheFirstPageAndTheTrackPage)
{
    ScriptedPrompts prompts;
    Wizard w;
    w.model().setProjectType (encode);
    auto track = w.addTrack ("kept.wav", false);

    // From the first page Encode mode skips indexes 1 to 3 and lands on the track page; Back makes
    // the same jump in reverse.
    w.next();
    EXPECT_EQ (currentPageIndex, 4);
    EXPECT_TRUE (w.frame->getBackButton().isVisible());

    w.back();
    EXPECT_EQ (currentPageIndex, 0);
    // Going back to the first page must not empty the list, nor remove the file on disk, which is
    // checked at the end.
    EXPECT_EQ (w.model().getNumTracks(), 1);

    // Two presses from index 0: the first jumps to 4, the second moves on to 5, and Back from
    // there is an ordinary single step to 4.
    w.next();
    w.next();
    EXPECT_EQ (currentPageIndex, 5);
    w.back();
    EXPECT_EQ (currentPageIndex, 4);
    EXPECT_EQ (prompts.records.size(), 0u) << "no saved list, no offer";
    EXPECT_TRUE (track.existsAsFile());
}

TEST (WizardNavigation, SpecialNextMoves)
{
    ScriptedPrompts prompts;

    {
        SCOPED_TRACE ("an empty track list still reaches the track page, then the final page");
        Wizard w;
        w.frame->showPage (3);
        w.next();
        EXPECT_EQ (currentPageIndex, 4);
        w.next();
        w.next();
        EXPECT_EQ (currentPageIndex, 6);
    }
    {
        SCOPED_TRACE ("a locked output folder goes on from the album page at once");
        Wizard w;
        w.model().setArtist ("Band"); // an unlocked step would ask about the folder
        w.model().lockDestDir();
        w.frame->showPage (2);
        w.next();
        EXPECT_EQ (currentPageIndex, 3);
    }
    {
        SCOPED_TRACE ("otherwise the album-folder step decides: cancel stays, yes goes on into the album folder");
        Wizard w;
        w.model().setRootDir (w.temp.folder.getFullPathName());
        w.model().setArtist ("Band");
        w.frame->showPage (2);
        prompts.answer (0);
        w.next();
        EXPECT_EQ (currentPageIndex, 2);
        prompts.answer (1);
        w.next();
        EXPECT_EQ (currentPageIndex, 3);
        EXPECT_EQ (w.model().getDestDir(), w.temp.file ("Band").getFullPathName());
        EXPECT_EQ (prompts.records.size(), 2u);
        prompts.records.clear();
    }
    {
        SCOPED_TRACE ("tracks on the format page go through the encode step to the final page");
        Wizard w;
        w.addTrack ("t.wav");
        w.model().setDestDir (w.temp.folder.getFullPathName());
        w.frame->showPage (5);
        w.next();
        EXPECT_EQ (currentPageIndex, 6);
        EXPECT_TRUE (w.temp.file ("01 - t.wav").existsAsFile());
    }
    {
        SCOPED_TRACE ("Next on the final page quits without a question");
        Wizard w;
        w.frame->showPage (6);
        w.next();
        EXPECT_EQ (w.quits, 1);
        EXPECT_TRUE (w.frame->isTornDown());
    }
    EXPECT_EQ (prompts.records.size(), 0u);
}

TEST (WizardNavigation, AnEncodeStepWithAFailureStaysOnTheFormatPage)
{
    ScriptedPrompts prompts;
    // Queued before the press, since the error box opens during w.next() and needs its answer at
    // that moment.
    prompts.answer (1);
    Wizard w;
    w.model().setOutputFormat (OutputFormat::flac);
    w.model().setDestDir (w.temp.folder.getFullPathName());
    // The name says WAV but the content is plain text, so the track can be listed and fails when
    // it is to be encoded.
    w.temp.file ("bad.wav").replaceWithText ("no audio");
    w.model().addTrack (w.temp.file ("bad.wav").getFullPathName(), OutputFormat::wav, true);
    w.frame->showPage (5);
    w.next();

    EXPECT_EQ (currentPageIndex, 5);
    EXPECT_EQ (w.visiblePage(), 5);
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
    // A failed encode must lose nothing: the source file stays on disk and the track stays in the
    // list, even though the last argument of addTrack() was true here.
    EXPECT_TRUE (w.temp.file ("bad.wav").existsAsFile());
    EXPECT_EQ (w.model().getNumTracks(), 1);
    w.model().setOutputFormat (OutputFormat::wav); // the setting is stored: later tests start from the default
}

TEST (WizardNavigation, BackAndNextDoNothingWhileRecording)
{
    ScriptedPrompts prompts;
    Wizard w;
    w.frame->showPage (3);
    // Sets just the flag in the model; no engine runs. That is enough to hold Back and Next on the
    // page, while Help still opens its box.
    w.model().setCapturing (true);

    w.next();
    EXPECT_EQ (currentPageIndex, 3);
    w.back();
    EXPECT_EQ (currentPageIndex, 3);

    prompts.answer (0);
    w.help();
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "Help");
}

TEST (WizardNavigation, SavedTrackListIsOfferedWhenEncodeModeStarts)
{
    ScriptedPrompts prompts;
    Wizard w;
    w.model().setProjectType (encode);
    w.addTrack ("a.wav", false);
    w.addTrack ("b.wav", false);
    ASSERT_TRUE (w.model().saveTrackList());
    // Empties the list after saving, so that the tracks counted further down can only have come
    // from the file.
    w.model().clearTracks();

    // "Nothing" keeps the file: the offer comes again at the next Next on the first page.
    prompts.answer (0);
    w.next();
    ASSERT_EQ (prompts.records.size(), 1u);
    const auto& offer = prompts.records[0];
    // The answer numbers follow the order of the buttons with the last one as 0: 1 is "Load it", 2
    // is "Delete it" and 0 is "Nothing".
    EXPECT_EQ (offer.kind, "yesNoCancel");
    EXPECT_EQ (offer.icon, Prompts::Icon::info);
    EXPECT_EQ (offer.title, "Saved track list found");
    EXPECT_EQ (offer.text, "What do you want to do with it ?");
    EXPECT_EQ (offer.buttons, juce::StringArray ({ "Load it", "Delete it", "Nothing" }));
    // The offer does not hold up the move: even with "Nothing" the wizard goes on to the track
    // page, and the list stays empty.
    EXPECT_EQ (currentPageIndex, 4);
    EXPECT_TRUE (w.frame->getBackButton().isVisible());
    EXPECT_TRUE (w.model().savedTrackListExists());
    EXPECT_EQ (w.model().getNumTracks(), 0);

    // "Load it" fills the list box at once.
    w.back();
    prompts.answer (1);
    w.next();
    EXPECT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (w.model().getNumTracks(), 2);
    EXPECT_EQ (w.frame->getTrackPage()->trackList.getNumRows(), 2);
    // Compares the laid-out height with two rows, as a correct count alone would not show that the
    // list box has taken in the loaded tracks.
    EXPECT_EQ (w.frame->getTrackPage()->trackList.getViewport()->getViewedComponent()->getHeight(),
               2 * w.frame->getTrackPage()->trackList.getRowHeight());

    // "Delete it" removes the file; with no file no box opens.
    ASSERT_TRUE (w.model().saveTrackList());
    // The list was saved once more just above, so a file is certain to exist when the offer comes
    // with answer 2.
    w.back();
    prompts.answer (2);
    w.next();
    EXPECT_FALSE (w.model().savedTrackListExists());
    w.back();
    w.next();
    // Three boxes for four visits: the last Next finds no file and must go to the track page
    // without asking.
    EXPECT_EQ (prompts.records.size(), 3u);
    EXPECT_TRUE (w.frame->getBackButton().isVisible());
}

//==============================================================================
TEST (WizardHelp, EveryPageHasItsText)
{
    const struct
    {
        int mode, page;
        const char* text;
    } cases[] = {
        { rip, 0,
          "Select what type of project you want:\nRip vinyl (or any other audio source)\nor\nEncode or "
          "Reencode existing audio files" },
        { rip, 1,
          "Select the location for recording (if other than the Documents folder)\nChoose the sound card to use "
          "(if other than the default)\nIf you keep 'no' ticked for Preamp, an RIAA emulation filter will "
          "be applied" },
        { rip, 2,
          "Change info about the tracks you're about to rip.\nA new folder will be created to keep things "
          "organized.\nYou can drag cover (back and front) from any file manager window.\nClick reset "
          "to reset all info, including covers" },
        { rip, 3,
          "Click Test to test the volume (not too loud, not too low)\nClick Calibrate to calibrate the "
          "silence threshold\nClick Rumble to deactivate/activate rumble filter\nClick Param to set the "
          "minimum silence between two tracks and the silence threshold for silence detection\nClick "
          "capture to start capturing and writing to disk" },
        { rip, 4,
          "You can apply filters to files in the tracklist\nCaution ! no preview here: files will be "
          "edited in place" },
        { rip, 5,
          "Select the format of audio file you want to generate.\nFor Itunes convertion, you need Itunes "
          "installed.\nFor lame you need to select the location of the LAME library" },
        { rip, 6, "Start over again by clicking on the 'Do new capture' button" },
        { encode, 6, "Start over again by clicking on the 'Encode again' button" },
    };

    ScriptedPrompts prompts;
    Wizard w;
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("page ") + juce::String (c.page));
        w.model().setProjectType (c.mode);
        w.frame->showPage (c.page);
        prompts.records.clear();
        prompts.answer (0);
        w.help();
        ASSERT_EQ (prompts.records.size(), 1u);
        const auto& r = prompts.records[0];
        EXPECT_EQ (r.kind, "message");
        EXPECT_EQ (r.icon, Prompts::Icon::info);
        EXPECT_EQ (r.title, "Help");
        EXPECT_EQ (r.text, c.text);
        EXPECT_EQ (r.buttons, juce::StringArray ("ok"));
        EXPECT_EQ (currentPageIndex, c.page);
    }
}

//==============================================================================
TEST (WizardCancel, StaysOrQuitsAsTheCancelQuestionsSay)
{
    ScriptedPrompts prompts;
    Wizard w;
    const auto track = w.addTrack ("Track1.wav");
    w.frame->showPage (3);

    prompts.answer (0);
    w.cancel();
    EXPECT_EQ (w.quits, 0);
    EXPECT_FALSE (w.frame->isTornDown());
    EXPECT_EQ (w.visiblePage(), 3);

    prompts.answer (2);
    w.cancel();
    EXPECT_EQ (w.quits, 1);
    EXPECT_TRUE (w.frame->isTornDown());
    EXPECT_TRUE (track.existsAsFile());
    ASSERT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (prompts.records[1].title, "Delete Track(s)");
}

TEST (WizardCancel, SavedListIsOfferedAgainAtTheNextStartOfEncodeMode)
{
    // The song lives in a folder of its own, because the saved list holds its path and the second
    // wizard must still find the file after the first one is gone.
    TempFolder keep;
    const auto track = keep.file ("song.wav");
    ASSERT_TRUE (writeWav (track, makeTone (2, 441, 440.0, 44100.0), 44100.0));

    {
        ScriptedPrompts prompts;
        Wizard w;
        w.model().setProjectType (encode);
        w.next();
        w.model().addTrack (track.getFullPathName(), OutputFormat::wav);
        // Answer 1 means "yes, save it" in the question at Cancel; in the second block the same
        // number means "Load it".
        prompts.answer (1);
        w.cancel();
        EXPECT_EQ (w.quits, 1);
    }
    {
        ScriptedPrompts prompts;
        Wizard w;
        w.model().setProjectType (encode);
        prompts.answer (1);
        w.next();
        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].title, "Saved track list found");
        ASSERT_EQ (w.model().getNumTracks(), 1);
        EXPECT_EQ (w.model().getTrackPath (0), track.getFullPathName());
    }
}

//==============================================================================
TEST (WizardDrops, CoversGoByPositionOnTheAlbumPage)
{
    // The border lies between 199 and 200, counted from the left: x = 199 sets the front cover, x
    // = 200 the back cover.
    const struct
    {
        int x;
        bool front;
    } cases[] = { { 150, true }, { 199, true }, { 200, false }, { 250, false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        ScriptedPrompts prompts;
        Wizard w;
        // Three names that tell the rules apart. "0notes.txt" would sort first but is no image;
        // "a.JPG" comes before "B.png" only when case is ignored, and its extension counts
        // although it is in capitals. So a.JPG is chosen whatever the order of the drop, and the
        // other cover stays empty.
        const auto a = w.temp.file ("a.JPG"), b = w.temp.file ("B.png"), notes = w.temp.file ("0notes.txt");
        for (auto& f : { a, b, notes })
            ASSERT_TRUE (f.replaceWithText ("x"));
        w.frame->showPage (2);

        w.frame->filesDropped ({ b.getFullPathName(), notes.getFullPathName(), a.getFullPathName() }, c.x, 100);

        EXPECT_EQ (w.model().getFrontCover(), c.front ? a : juce::File());
        EXPECT_EQ (w.model().getBackCover(), c.front ? juce::File() : a);
    }

    ScriptedPrompts prompts;
    Wizard w;
    w.frame->showPage (2);
    const auto text = w.temp.file ("cover.txt"), missing = w.temp.file ("missing.jpeg");
    ASSERT_TRUE (text.replaceWithText ("x"));
    // Both drops are at x = 100, on the front side, and neither may set a cover: the first file
    // exists but has the wrong type, the second has the right type but does not exist.
    w.frame->filesDropped ({ text.getFullPathName() }, 100, 100);
    w.frame->filesDropped ({ missing.getFullPathName() }, 100, 100);
    EXPECT_EQ (w.model().getFrontCover(), juce::File()) << "no image, or an image that is not there";
    EXPECT_EQ (w.model().getBackCover(), juce::File());
}

TEST (WizardDrops, AudioFilesJoinTheTrackListInCaseInsensitiveOrder)
{
    ScriptedPrompts prompts;
    Wizard w;
    w.model().setProjectType (encode);
    w.frame->showPage (4);
    juce::StringArray dropped;
    // Dropped as c, B, readme, a and expected as a, B, c: the text file is left out, and a
    // case-sensitive sort would put B first. The content is just "x", so joining the list must not
    // depend on readable audio.
    for (auto name : { "c.flac", "B.wav", "readme.txt", "a.WAV" })
    {
        auto f = w.temp.file (name);
        ASSERT_TRUE (f.replaceWithText ("x"));
        dropped.add (f.getFullPathName());
    }

    w.frame->filesDropped (dropped, 100, 100);

    ASSERT_EQ (w.model().getNumTracks(), 3);
    EXPECT_EQ (w.model().getTrackPath (0), w.temp.file ("a.WAV").getFullPathName());
    EXPECT_EQ (w.model().getTrackPath (1), w.temp.file ("B.wav").getFullPathName());
    EXPECT_EQ (w.model().getTrackPath (2), w.temp.file ("c.flac").getFullPathName());
    EXPECT_EQ (w.frame->getTrackPage()->trackList.getNumRows(), 3);
    EXPECT_EQ (w.frame->getTrackPage()->trackList.getViewport()->getViewedComponent()->getHeight(),
               3 * w.frame->getTrackPage()->trackList.getRowHeight())
        << "the list box shows the new rows";
}

TEST (WizardDrops, OtherPagesIgnoreDrops)
{
    ScriptedPrompts prompts;
    Wizard w;
    const auto image = w.temp.file ("front.jpg"), audio = w.temp.file ("song.wav");
    ASSERT_TRUE (image.replaceWithText ("x"));
    ASSERT_TRUE (audio.replaceWithText ("x"));

    // The pages left out are 2, which takes covers, and 4, which takes tracks. An image and a
    // sound are dropped together, so a page that took either would show up in the checks after the
    // loop.
    for (int page : { 0, 1, 3, 5, 6 })
    {
        w.frame->showPage (page);
        w.frame->filesDropped ({ image.getFullPathName(), audio.getFullPathName() }, 100, 100);
    }
    EXPECT_EQ (w.model().getNumTracks(), 0);
    EXPECT_EQ (w.model().getFrontCover(), juce::File());
    // The drag itself is accepted even on the final page, the last one shown; which page may use
    // the files is decided when they are dropped.
    EXPECT_TRUE (w.frame->isInterestedInFileDrag ({ image.getFullPathName() }));
}

//==============================================================================
TEST (WizardRefresh, FollowsAPageThatSwitchedItself)
{
    ScriptedPrompts prompts;
    Wizard w;

    // The track page sends the wizard back to the album page ("Add a track" in Rip mode).
    w.frame->showPage (4);
    EXPECT_FALSE (w.frame->getBackButton().isVisible());
    // Does by hand what a page does when it switches itself: hide the old page, show the new one,
    // set the shared index. The frame takes no part, so its title and buttons stay stale until
    // "REFRESH" arrives.
    wizardPages[4]->setVisible (false);
    wizardPages[2]->setVisible (true);
    currentPageIndex = 2;
    w.frame->getTrackPage()->sendMessage ("REFRESH");
    // The message is delivered through the message loop, so the new title has to be waited for;
    // the other checks can follow at once.
    ASSERT_TRUE (pumpUntil ([&] { return w.title() == "Sulcora -- Page 3 / 7"; }));
    EXPECT_TRUE (w.frame->getBackButton().isVisible());
    EXPECT_EQ (w.frame->getNextButton().getButtonText(), "Next");

    // The final page goes back to the track page in Encode mode ("Encode again").
    w.model().setProjectType (encode);
    // Starts from "Quit" so that the refresh has a caption and a tooltip to change back, not just
    // a title.
    w.frame->showPage (6);
    EXPECT_EQ (w.frame->getNextButton().getButtonText(), "Quit");
    EXPECT_EQ (w.frame->getNextButton().getTooltip(), "Quit the application");
    wizardPages[6]->setVisible (false);
    wizardPages[4]->setVisible (true);
    currentPageIndex = 4;
    w.frame->getFinalPage()->sendActionMessage ("REFRESH");
    ASSERT_TRUE (pumpUntil ([&] { return w.title() == "Sulcora -- Page 5 / 7"; }));
    EXPECT_EQ (w.frame->getNextButton().getButtonText(), "Next");
    EXPECT_EQ (w.frame->getNextButton().getTooltip(), "Go to next page") << "the tooltip follows the caption";
    EXPECT_TRUE (w.frame->getBackButton().isVisible());

    // Other messages change nothing.
    currentPageIndex = 0;
    w.frame->actionListenerCallback ("END");
    EXPECT_EQ (w.title(), "Sulcora -- Page 5 / 7");
    // Puts the index back in line with the page that is really visible before the wizard is torn
    // down.
    currentPageIndex = 4;
}

//==============================================================================
namespace
{
    // The smallest callback that can be installed on the model. It writes zeros because an audio
    // callback has to fill its output buffers; what they hold beforehand is not defined.
    struct SilentCallback : public juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            for (int i = 0; i < numOutputs; ++i)
                juce::FloatVectorOperations::clear (outputs[i], numSamples);
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    };
}

TEST (WizardQuit, TeardownStopsAudioAndLeavesNoPageBehind)
{
    ScriptedPrompts prompts;
    SilentCallback callback;
    Wizard w;
    w.model().setInstalledCallback (&callback);
    w.frame->showPage (6);
    w.frame->getFinalPage()->sendActionMessage ("REFRESH"); // still queued when the pages go
    w.frame->getTrackPage()->sendMessage ("REFRESH");

    w.next();

    EXPECT_EQ (w.quits, 1);
    EXPECT_TRUE (w.frame->isTornDown());
    EXPECT_EQ (w.model().getInstalledCallback(), &callback) << "a callback the wizard did not install is not its own";
    EXPECT_TRUE (wizardPages.isEmpty());
    EXPECT_EQ (w.frame->getNumChildComponents(), 0);
    EXPECT_EQ (w.frame->getTrackPage(), nullptr);

    // Queued messages, a repaint, clicks, drops and a second teardown all find nothing to touch.
    const auto titleAtQuit = w.title();
    ASSERT_TRUE (drainMessages());
    w.frame->actionListenerCallback ("REFRESH");
    w.frame->refreshButtons();
    w.frame->refreshTitle();
    w.next();
    w.cancel();
    w.frame->filesDropped ({ "/tmp/x.wav" }, 10, 10);
    w.window.setVisible (true);
    w.frame->repaint();
    ASSERT_TRUE (drainMessages());
    w.frame->tearDown();
    EXPECT_EQ (w.quits, 1);
    EXPECT_EQ (w.title(), titleAtQuit);
    EXPECT_EQ (prompts.records.size(), 0u);
}

TEST (WizardQuit, DestroyingTheWindowTearsDownFirst)
{
    ScriptedPrompts prompts;
    SilentCallback callback;
    auto w = std::make_unique<Wizard>();
    w->model().setInstalledCallback (&callback);
    w->frame->getTrackPage()->sendMessage ("REFRESH");
    w = nullptr;
    EXPECT_TRUE (wizardPages.isEmpty());
    ASSERT_TRUE (drainMessages()); // the REFRESH sent before finds no page
}

TEST (WizardQuit, AnIdlePlayerIsLeftAloneWhenTheTrackPageIsLeft)
{
    ScriptedPrompts prompts;
    Wizard w;
    TrackPlayer player (&w.model());
    w.model().setPreviewPlayer (&player);

    w.frame->showPage (4);
    w.next();
    EXPECT_EQ (currentPageIndex, 5);
    EXPECT_FALSE (player.isStopRequested());

    w.frame->tearDown();
    w.model().setPreviewPlayer (nullptr);
}

//==============================================================================
namespace
{
    /** A wizard whose model records from the test device into its temporary folder. */
    struct WizardWithDevice : public Wizard
    {
        WizardWithDevice()
        {
            model().setDestDir (temp.folder.getFullPathName());
            model().setPreamp (true);
            device = installTestDevice (model().getDeviceManager(), { 2, 2, 44100.0, 512 });
            CaptureCallback::setClock (device->clock());
        }

        ~WizardWithDevice()
        {
            frame->tearDown();
            EXPECT_TRUE (RecordingWriter::waitForAbandonedWriters (20000));
            CaptureCallback::setClock (nullptr);
            CaptureCallback::resetSameTimeCount();
        }

        /** Starts a recording run and feeds it a second of tone. */
        CaptureController* startRecording()
        {
            auto* audio = &frame->getCaptureController();
            EXPECT_TRUE (audio->startCapture (true));
            model().setCapturing (true);
            device->queueSignal (makeTone (2, 44100, 440.0, 44100.0, 0.5f), 512);
            device->waitUntilDelivered();
            return audio;
        }

        TestAudioDevice* device = nullptr;
    };
}

TEST (WizardCancel, DuringARecordingAsksBeforeAnythingStops)
{
    struct Case
    {
        const char* name;
        bool listedTrack; // a track is listed: "Delete Track(s)"; otherwise "Quit Sulcora"
        int answer;
        int quits;
        bool recordingKept;
    };
    const Case cases[] = { { "cancel leaves the recording going", false, 0, 0, true },
                           { "cancel with tracks too", true, 0, 0, true },
                           { "no quits and keeps the finished file", true, 2, 1, true },
                           { "yes finishes the file, then deletes it with the others", true, 1, 1, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedPrompts prompts;
        WizardWithDevice w;
        w.frame->showPage (3);
        const auto listed = c.listedTrack ? w.addTrack ("old.wav") : juce::File();
        auto* audio = w.startRecording();
        const auto* capture = (juce::AudioIODeviceCallback*) audio->getCallback();
        const auto recorded = w.temp.file (c.listedTrack ? "Track2.wav" : "Track1.wav"); // after the listed one

        bool runningWhenAsked = false;
        prompts.onPrompt = [&] (const PromptRecord& r)
        {
            if (r.title == "Quit Sulcora" || r.title == "Delete Track(s)")
                runningWhenAsked = audio->isRunning() && w.model().getInstalledCallback() == capture;
        };
        prompts.answer (c.answer);
        if (c.answer == 1)
            prompts.answer (1); // the summary of the deletion
        w.cancel();

        EXPECT_TRUE (runningWhenAsked);
        EXPECT_EQ (w.quits, c.quits);
        EXPECT_EQ (prompts.records[0].title, c.listedTrack ? "Delete Track(s)" : "Quit Sulcora");

        if (c.quits == 0)
        {
            // Nothing was lost: the run goes on into the same file.
            EXPECT_TRUE (audio->isRunning());
            EXPECT_EQ (w.model().getInstalledCallback(), capture);
            w.device->queueSignal (makeTone (2, 44100, 440.0, 44100.0, 0.5f), 512);
            ASSERT_TRUE (w.device->waitUntilDelivered());
            audio->stopCapture();
            ASSERT_TRUE (pumpUntil ([&] { return ! audio->isRunning(); }));
            EXPECT_EQ (readAudio (recorded).getNumSamples(), 2 * 44100);
        }
        else
        {
            EXPECT_EQ (recorded.existsAsFile(), c.recordingKept);
            EXPECT_EQ (listed.existsAsFile(), c.recordingKept);
            if (c.recordingKept)
                EXPECT_EQ (readAudio (recorded).getNumSamples(), 44100) << "a whole file";
        }
    }
}

TEST (WizardQuit, AQuitDuringARecordingFinishesTheFileBeforeThePagesGo)
{
    ScriptedPrompts prompts;
    WizardWithDevice w;
    w.frame->showPage (3);
    w.startRecording()->getWriter()->waitUntilWritten(); // the writer's own thread opens the file
    const auto trackFile = w.temp.file ("Track1.wav");
    ASSERT_TRUE (trackFile.existsAsFile());

    w.frame->tearDown();
    ASSERT_TRUE (RecordingWriter::waitForAbandonedWriters (20000));

    EXPECT_EQ (w.model().getInstalledCallback(), nullptr);
    const auto recorded = readAudio (trackFile);
    EXPECT_EQ (recorded.getNumChannels(), 2);
    EXPECT_GT (recorded.getNumSamples(), 40000);
    ASSERT_TRUE (drainMessages()); // whatever the engine had posted finds no page
}

TEST (WizardNavigation, LeavingTheCapturePageEndsATestOrACalibrationAndTheEcho)
{
    for (const bool calibrate : { false, true })
    {
        SCOPED_TRACE (calibrate ? "calibrate" : "test");
        ScriptedPrompts prompts;
        WizardWithDevice w;
        auto& capture = w.frame->getCaptureController();
        auto* page = dynamic_cast<CapturePage*> (wizardPages[3]);
        ASSERT_NE (page, nullptr);
        w.frame->showPage (3);

        if (calibrate)
            prompts.answer (1); // the calibration question
        auto& button = calibrate ? page->getCalibrateButton() : page->getTestButton();
        page->buttonClicked (&button);
        ASSERT_TRUE (pumpUntil ([&] { return button.getState(); }));
        if (! calibrate)
        {
            w.model().setEcho (true);
            page->getEchoButton().setToggleState (true, juce::dontSendNotification);
            w.device->queueSignal (makeTone (2, 4096, 440.0, 44100.0, 0.5f), 512);
            ASSERT_TRUE (w.device->waitUntilDelivered());
            EXPECT_GT (w.device->getRecordedOutput().getMagnitude (0, 0, 4096), 0.1f) << "the echo plays the input";
        }

        w.next();
        EXPECT_EQ (currentPageIndex, 4);
        EXPECT_EQ (w.model().getInstalledCallback(), nullptr) << "no capture callback on the track page";
        EXPECT_FALSE (w.model().isEchoOn());
        EXPECT_FALSE (page->getEchoButton().getToggleState());
        EXPECT_FALSE (w.model().isCalibrating());

        // The device has no callback: what it is given plays nowhere, and the run has ended on the page too.
        w.device->clearRecordedOutput();
        w.device->queueSignal (makeTone (2, 4096, 440.0, 44100.0, 0.5f), 512);
        ASSERT_TRUE (pumpUntil ([&] { return ! capture.isRunning() && ! button.getState(); }));
        ASSERT_TRUE (w.device->waitUntilDelivered());
        EXPECT_EQ (w.device->getRecordedOutput().getMagnitude (0, 0, w.device->getRecordedOutput().getNumSamples()),
                   0.0f);
        EXPECT_FALSE (page->isTesting());
        EXPECT_FALSE (page->isCalibrating());
    }
}

TEST (WizardQuit, AQuitWhileTheDiskHangsWaitsInAProgressWindowForTheFilesOrQuitsAnyway)
{
    /** Calls the action once the condition holds, from the message thread's timers. */
    struct WhenTrue : private juce::Timer
    {
        WhenTrue (std::function<bool()> c, std::function<void()> a) : condition (std::move (c)), action (std::move (a))
        {
            startTimer (5);
        }
        ~WhenTrue() override { stopTimer(); }
        void timerCallback() override
        {
            if (condition())
            {
                stopTimer();
                action();
            }
        }
        std::function<bool()> condition;
        std::function<void()> action;
    };

    for (const bool quitAnyway : { true, false })
    {
        SCOPED_TRACE (quitAnyway ? "quit anyway" : "the disk comes back");
        ScriptedPrompts prompts;
        WizardWithDevice w;
        ScopedHungDisk disk;
        w.frame->showPage (3);
        w.startRecording();
        const auto trackFile = w.temp.file ("Track1.wav");
        int framesAtQuit = -1;
        w.frame->onQuit = [&]
        {
            ++w.quits;
            framesAtQuit = readAudio (trackFile).getNumSamples();
        };

        ProgressWindowWatcher watcher;
        if (quitAnyway)
            watcher.buttonToPress = "Quit anyway";
        WhenTrue diskComesBack ([&] { return ! quitAnyway && watcher.seen(); }, [&] { disk.release(); });
        TickCounter counter;

        prompts.answer (1); // "Are you sure you want to quit ?"
        w.cancel();

        EXPECT_EQ (w.quits, 1);
        EXPECT_GT (counter.ticks, 0) << "the message thread answered while the quit waited";
        EXPECT_EQ (watcher.titles, juce::StringArray ({ "Quit Sulcora" }));
        EXPECT_TRUE (watcher.buttons.contains ("Quit anyway"));
        EXPECT_EQ (framesAtQuit > 40000, ! quitAnyway) << "the file is complete when the window waited for it";

        // Quitting anyway leaves the writer to finish on its own: what reaches the disk stays in the file.
        disk.release();
        ASSERT_TRUE (RecordingWriter::waitForAbandonedWriters (20000));
        EXPECT_GT (readAudio (trackFile).getNumSamples(), 40000);
    }
}

TEST (WizardNavigation, LeavingTheTrackPageAsksAPlayingPlayerToStop)
{
    ScriptedPrompts prompts;
    WizardWithDevice w;
    const auto song = w.temp.file ("song.wav");
    ASSERT_TRUE (writeWav (song, makeTone (2, 441000, 440.0, 44100.0), 44100.0));

    TrackPlayer player (&w.model());
    w.model().setInstalledCallback (&player);
    w.model().setPreviewPlayer (&player);
    player.play (song, 0.0);
    ASSERT_TRUE (pumpUntil ([&] { return player.isPlaying(); }));

    w.frame->showPage (4);
    w.next();
    EXPECT_EQ (currentPageIndex, 5);
    EXPECT_TRUE (player.isStopRequested()) << "the track page stops and deletes it";

    // A quit stops it at once; the player takes its own callback off the device when it goes.
    w.frame->tearDown();
    EXPECT_FALSE (player.isPlaying());
    w.model().setPreviewPlayer (nullptr);
}

//==============================================================================
TEST (WizardFrame, TitlesCaptionsAndQuestionsGoThroughTheLanguageFile)
{
    // A fresh code gives the language file a name of its own, and the "lang" setting below has to
    // carry the same code for the file to be found.
    const auto code = uniqueName ("wz");
    // The title is put together from translated pieces: "Sulcora -- Page " and " / 7" are separate
    // entries with the number between them, which gives "Sulcora -- Seite 1 von 7". Spaces inside
    // the quotes belong to the keys.
    ProgramFolderFile lang ("lang-" + code + ".txt",
                            "language: Test\ncountries: wz\n"
                            "\"Sulcora -- Page \" = \"Sulcora -- Seite \"\n\" / 7\" = \" von 7\"\n"
                            "\"Next\" = \"Weiter\"\n\"Go to next page\" = \"Zur naechsten Seite\"\n"
                            "\"Quit\" = \"Beenden\"\n\"Help\" = \"Hilfe\"\n\"ok\" = \"gut\"\n"
                            "\"Quit Sulcora\" = \"Sulcora beenden\"\n\"cancel\" = \"abbrechen\"\n");
    juce::StringPairArray values;
    values.set ("lang", code);
    // Written before the wizard is made, as its first title and captions are expected in the
    // chosen language.
    writeSettings (values);

    ScriptedPrompts prompts;
    Wizard w;
    EXPECT_EQ (w.title(), "Sulcora -- Seite 1 von 7");
    EXPECT_EQ (w.frame->getNextButton().getButtonText(), "Weiter");
    EXPECT_EQ (w.frame->getNextButton().getTooltip(), "Zur naechsten Seite");
    w.frame->showPage (6);
    EXPECT_EQ (w.frame->getNextButton().getButtonText(), "Beenden");

    // One answer for the help box and one for the quit question, where 0 is cancel, so the wizard
    // stays open.
    prompts.answer (0).answer (0);
    w.help();
    w.cancel();
    ASSERT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (prompts.records[0].title, "Hilfe");
    EXPECT_EQ (prompts.records[0].buttons, juce::StringArray ("gut"));
    EXPECT_EQ (prompts.records[1].title, "Sulcora beenden");
    EXPECT_EQ (prompts.records[1].buttons, juce::StringArray ({ "gut", "abbrechen" }));
    // The language setting is stored on disk; left there, it would turn the captions that other
    // tests expect in English.
    removeSettingsAndSavedList();
}
