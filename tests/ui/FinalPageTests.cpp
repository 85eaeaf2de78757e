// The final page: its captions by mode and its start-over button in either mode.
#include "support/PageTestHelpers.h"
#include "support/WizardFixture.h"
#include "ui/pages/AlbumPage.h"
#include "ui/pages/FinalPage.h"

using namespace testing_support;

namespace
{
    constexpr int rip = ProjectType::ripVinyls, encode = ProjectType::encodeFiles;

    /** A wizard on its final page with two listed tracks and full album data. */
    struct FinishedWizard : public Wizard
    {
        explicit FinishedWizard (int mode)
        {
            // The project type, files and album data go into the model first, so the page is shown
            // only once everything it might read is in place.
            model().setProjectType (mode);
            tracks = { addTrack ("a.wav"), addTrack ("b.wav", false) };
            front = temp.file ("front.jpg");
            back = temp.file ("back.png");
            // The covers are real files because a later test checks that they survive the reset.
            // GoogleTest's ASSERT macros return from the function, which a constructor does not
            // allow, so a failed write is reported here and the setup goes on.
            EXPECT_TRUE (front.replaceWithText ("x") && back.replaceWithText ("x"));
            model().setAlbum ("Live");
            model().setArtist ("Band");
            model().setYear ("1977");
            model().setGenre ("Rock");
            model().setFrontCover (front);
            model().setBackCover (back);
            // Page indices count from 0, so 6 is the last of the seven pages that the titles
            // number from 1.
            frame->showPage (6);
        }

        FinalPage& page() { return *frame->getFinalPage(); }

        /** Clicks the start-over button and waits for the frame to have taken the page's "REFRESH". */
        void startOver (const juce::String& expectedTitle)
        {
            // triggerClick only posts the click, so nothing has happened when it returns. Pumping
            // the message loop until the title changes is what lets the button's handler run.
            page().startOverButton.triggerClick();
            EXPECT_TRUE (pumpUntil ([&] { return title() == expectedTitle; }));
        }

        // Kept beside the model because the reset empties its track list, and the tests still need
        // the paths to check that the files exist.
        juce::Array<juce::File> tracks;
        juce::File front, back;
    };
}

//==============================================================================
TEST (FinalPage, CaptionsFollowTheModeAtEachVisit)
{
    // The first mode comes back in the third row, so captions that were set once, or that changed
    // in one direction only, would fail.
    const struct
    {
        int mode;
        const char *question, *button;
    } cases[] = { { rip, "Do you wish to do a new capture ?", "Do new capture" },
                  { encode, "Do you wish to encode more ?", "Encode again" },
                  { rip, "Do you wish to do a new capture ?", "Do new capture" } };

    // Declared before the wizard so that it is in place while the wizard is built and is destroyed
    // after it.
    ScriptedPrompts prompts;
    Wizard w;
    w.frame->setSize (435, 380);
    auto& page = *w.frame->getFinalPage();
    EXPECT_EQ (page.getName(), "FinalPage");
    EXPECT_EQ (page.startOverButton.getTooltip(), "Start over again");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        w.model().setProjectType (c.mode);
        // Leaving for page 5 makes the next call a real page change in each round; otherwise the
        // second and third rounds would ask for the page already on show.
        w.frame->showPage (5);
        w.frame->showPage (6);
        EXPECT_EQ (page.questionLabel.getText(), c.question);
        EXPECT_EQ (page.startOverButton.getButtonText(), c.button);
        EXPECT_EQ (w.frame->getNextButton().getButtonText(), "Quit");
    }
}

TEST (FinalPage, EncodeAgainEmptiesTheAlbumDataAndTheListAndDeletesNoFile)
{
    ScriptedPrompts prompts;
    FinishedWizard w (encode);

    w.startOver ("Sulcora -- Page 5 / 7");

    // The title's page 5 is index 4. The shared index and the page really visible are checked
    // separately, since both have to move together.
    EXPECT_EQ (currentPageIndex, 4);
    EXPECT_EQ (w.visiblePage(), 4);
    EXPECT_TRUE (w.frame->getBackButton().isVisible());
    EXPECT_EQ (w.frame->getNextButton().getButtonText(), "Next");
    EXPECT_EQ (w.model().getNumTracks(), 0);
    for (auto& text : { w.model().getAlbum(), w.model().getArtist(), w.model().getYear(), w.model().getGenre() })
        EXPECT_EQ (text, "");
    EXPECT_EQ (w.model().getFrontCover(), juce::File());
    EXPECT_EQ (w.model().getBackCover(), juce::File());
    // The model has forgotten these paths by now, but forgetting must not touch the disk.
    for (auto& f : { w.tracks[0], w.tracks[1], w.front, w.back })
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
    EXPECT_TRUE (prompts.records.empty());
}

TEST (FinalPage, DoNewCaptureKeepsTheAlbumDataAndShowsTheAlbumPage)
{
    ScriptedPrompts prompts;
    FinishedWizard w (rip);
    const auto root = w.temp.folder.getChildFile ("root");
    ASSERT_TRUE (root.createDirectory());
    w.model().setRootDir (root.getFullPathName());
    w.model().setDestDir (w.temp.folder.getChildFile ("Band - Live").getFullPathName());
    w.model().lockDestDir(); // as the capture of the last record did

    w.startOver ("Sulcora -- Page 3 / 7");

    EXPECT_EQ (currentPageIndex, 2);
    EXPECT_EQ (w.visiblePage(), 2);
    EXPECT_FALSE (w.model().isDestDirLocked());
    EXPECT_TRUE (w.frame->getBackButton().isVisible()) << "as on the first visit of the album page";
    EXPECT_EQ (w.model().getNumTracks(), 0);
    EXPECT_EQ (w.model().getDestDir(), w.model().getRootDir());
    EXPECT_EQ (w.model().getAlbum(), "Live");
    EXPECT_EQ (w.model().getArtist(), "Band");
    EXPECT_EQ (w.model().getYear(), "1977");
    EXPECT_EQ (w.model().getGenre(), "Rock");
    EXPECT_EQ (w.model().getFrontCover(), w.front);
    EXPECT_EQ (w.model().getBackCover(), w.back);
    for (auto& f : w.tracks)
        EXPECT_TRUE (f.existsAsFile());

    // Next runs the album-folder step again for the album data shown: the next record goes into its folder.
    prompts.answer (1);
    w.next();
    ASSERT_EQ (prompts.records.size(), 1u);
    const auto albumFolder = root.getChildFile ("Band - Live");
    EXPECT_EQ (prompts.records[0].text, "\"" + albumFolder.getFullPathName() + "\" does not exist. Create it ?");
    EXPECT_EQ (currentPageIndex, 3);
    EXPECT_TRUE (albumFolder.isDirectory());
    EXPECT_EQ (w.model().getDestDir(), albumFolder.getFullPathName());
}

TEST (FinalPage, AfterDoNewCaptureTheAlbumPageShowsTheAlbumDataAsItIsNow)
{
    ScriptedPrompts prompts;
    FinishedWizard w (rip);
    w.frame->showPage (2);
    w.frame->showPage (6);

    // Changed while the album page was hidden (as the track list's menu does).
    w.model().setAlbum ("Live Again");
    w.model().setBackCover ({});

    w.startOver ("Sulcora -- Page 3 / 7");
    auto& page = *w.frame->getAlbumPage();
    EXPECT_EQ (findChild<juce::TextEditor> (page, "album")->getText(), "Live Again");
    EXPECT_EQ (findChild<juce::TextEditor> (page, "artist")->getText(), "Band");
    EXPECT_EQ (page.getFrontThumbnail().getCurrentFile(), w.front);
    EXPECT_EQ (page.getBackThumbnail().getCurrentFile(), juce::File());
    EXPECT_EQ (page.getBackDropLabel().getText(), "Drag'n'drop\nback cover\nhere");
}
