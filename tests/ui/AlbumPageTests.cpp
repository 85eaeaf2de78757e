// The album page: the album data editors, the covers and Reset.
#include "support/PageTestHelpers.h"
#include "app/AppModel.h"
#include "support/WizardFixture.h"
#include "ui/pages/AlbumPage.h"
#include <sys/stat.h>

using namespace testing_support;

namespace
{
    using RipPages = FreshSettingsTest;
}
//==============================================================================
namespace
{
    // The page keeps a pointer to the model, so the model is declared first: it is built before
    // the page and destroyed after it.
    struct AlbumPageFixture
    {
        AppModel model;
        AlbumPage page { &model };
    };
}

TEST_F (RipPages, AlbumPageLayoutAndTexts)
{
    AlbumPageFixture f;
    // The number after the name picks one of several children with the same name, in the order the
    // page holds them: "artgroup" 0 is the front frame and 1 the back frame.
    expectLayout (f.page, { { "artgroup", 0, { 90, 60, 100, 100 } },
                            { "artgroup", 1, { 210, 60, 100, 100 } },
                            { "albumLbl", 0, { 32, 160, 110, 32 } },
                            { "artistLbl", 0, { 32, 190, 110, 32 } },
                            { "yearLbl", 0, { 32, 220, 110, 32 } },
                            { "styleLbl", 0, { 32, 250, 110, 32 } },
                            { "album", 0, { 150, 160, 200, 32 } },
                            { "artist", 0, { 150, 190, 200, 32 } },
                            { "year", 0, { 150, 220, 200, 32 } },
                            { "genre", 0, { 150, 250, 200, 32 } },
                            { "Reset", 0, { 32, 310, 128, 24 } },
                            { "draghere", 0, { 100, 70, 80, 80 } },
                            { "draghere", 1, { 220, 70, 80, 80 } } });
    // The thumbnails are 5 pixels lower than their drop labels, at y 75 against 70, with the same
    // x and size.
    EXPECT_EQ (f.page.getFrontThumbnail().getBounds(), juce::Rectangle<int> (100, 75, 80, 80));
    EXPECT_EQ (f.page.getBackThumbnail().getBounds(), juce::Rectangle<int> (220, 75, 80, 80));

    // Each drop label lies over its thumbnail.
    auto& children = f.page.getChildren();
    // JUCE paints children in list order, so a higher index means nearer the viewer.
    EXPECT_GT (children.indexOf (&f.page.getFrontDropLabel()), children.indexOf (&f.page.getFrontThumbnail()));
    EXPECT_GT (children.indexOf (&f.page.getBackDropLabel()), children.indexOf (&f.page.getBackThumbnail()));

    EXPECT_EQ (findChild<juce::GroupComponent> (f.page, "artgroup", 0)->getText(), "Front");
    EXPECT_EQ (findChild<juce::GroupComponent> (f.page, "artgroup", 1)->getText(), "Back");
    for (auto [name, text] : { std::pair { "albumLbl", "Album:" },
                               { "artistLbl", "Artist:" },
                               { "yearLbl", "Year:" },
                               { "styleLbl", "Genre:" } })
    {
        EXPECT_EQ (findChild<juce::Label> (f.page, name)->getText(), text);
        // Only the horizontal part is compared, so the vertical placement of the text is left
        // open.
        EXPECT_EQ (findChild<juce::Label> (f.page, name)->getJustificationType().getOnlyHorizontalFlags(),
                   juce::Justification::right);
    }
    EXPECT_EQ (f.page.getFrontDropLabel().getText(), "Drag'n'drop\nfront cover\nhere");
    EXPECT_EQ (f.page.getBackDropLabel().getText(), "Drag'n'drop\nback cover\nhere");
    EXPECT_EQ (f.page.getFrontDropLabel().getTooltip(), "Drop the album's front cover from another window");
    EXPECT_EQ (f.page.getBackDropLabel().getTooltip(), "Drop the album's back cover from another window");
    EXPECT_EQ (findChild<juce::Button> (f.page, "Reset")->getTooltip(), "Reset all fields, including covers");
}

// One edit writes all four editors to the model, not just the edited one. The rounds repeat this
// with a different editor as the source of the edit.
TEST_F (RipPages, AlbumPageShowsTheModelAndAnyEditCopiesAllFourEditors)
{
    for (auto* edited : { "album", "artist", "year", "genre" })
    {
        SCOPED_TRACE (edited);
        // A new model and page for each round, so that text typed in one round does not reach the
        // next.
        AppModel model;
        model.setAlbum ("Live");
        model.setArtist ("Band");
        model.setYear ("1977");
        model.setGenre ("Rock");
        AlbumPage page (&model);
        page.setSize (435, 345);
        for (auto [name, text] :
             { std::pair { "album", "Live" }, { "artist", "Band" }, { "year", "1977" }, { "genre", "Rock" } })
            EXPECT_EQ (findChild<juce::TextEditor> (page, name)->getText(), text);

        // Another editor of the album data (the track list's menu) changed the model behind the page's back.
        model.setAlbum ("menu album");
        model.setArtist ("menu artist");
        model.setYear ("menu year");
        model.setGenre ("menu genre");

        auto& editor = *findChild<juce::TextEditor> (page, edited);
        const auto typed = editor.getText() + "!";
        // With the caret at the end the typed mark is appended: "Live" becomes "Live!".
        editor.moveCaretToEnd();
        editor.insertTextAtCaret ("!");
        // A text editor reports typing through the message loop, so the model changes later than
        // the call above. The album is a fit sign in all four rounds, because it is overwritten
        // whichever editor was edited.
        ASSERT_TRUE (pumpUntil ([&] { return model.getAlbum() != "menu album"; }));

        // In the "year" round, for example, the year must be "1977!" and the album "Live", not
        // "menu album".
        const auto expected = [&] (const char* name, const char* text)
        { return juce::String (name) == edited ? typed : juce::String (text); };
        EXPECT_EQ (model.getAlbum(), expected ("album", "Live"));
        EXPECT_EQ (model.getArtist(), expected ("artist", "Band"));
        EXPECT_EQ (model.getYear(), expected ("year", "1977"));
        EXPECT_EQ (model.getGenre(), expected ("genre", "Rock"));
    }
}

TEST_F (RipPages, AlbumPageCoversDroppedByPositionAndReset)
{
    TempFolder temp;
    const auto front = writeImage (temp.file ("front.jpg"), 40, 40, juce::Colours::red);
    // The upper-case extension shows that an image is accepted whatever the case of its suffix.
    const auto back = writeImage (temp.file ("Back.PNG"), 40, 40, juce::Colours::blue);
    ScriptedPrompts prompts;
    Wizard w;
    auto& page = *w.frame->getAlbumPage();
    w.frame->showPage (2);

    // Thumbnails load their image after the drop call has returned, so the image may be looked at
    // only once no load is pending.
    const auto loaded = [] (ThumbnailComponent& t) { return pumpUntil ([&] { return ! t.isLoadPending(); }); };

    w.frame->filesDropped ({ front.getFullPathName() }, 150, 100);
    EXPECT_EQ (w.model().getFrontCover(), front);
    EXPECT_EQ (page.getFrontDropLabel().getText(), "") << "the thumbnail shows through";
    // The file is known at once, while the image has to be waited for.
    EXPECT_EQ (page.getFrontThumbnail().getCurrentFile(), front);
    ASSERT_TRUE (loaded (page.getFrontThumbnail()));
    EXPECT_TRUE (page.getFrontThumbnail().getImage().isValid());
    EXPECT_EQ (page.getBackDropLabel().getText(), "Drag'n'drop\nback cover\nhere");

    // Only x differs from the first drop, 250 instead of 150, so the position alone decides which
    // cover is set.
    w.frame->filesDropped ({ back.getFullPathName() }, 250, 100);
    EXPECT_EQ (w.model().getBackCover(), back);
    EXPECT_EQ (page.getBackDropLabel().getText(), "");
    ASSERT_TRUE (loaded (page.getBackThumbnail()));
    // Colours are compared loosely; a JPEG does not keep exact pixel values.
    EXPECT_TRUE (looksLike (page.getBackThumbnail().getImage().getPixelAt (20, 20), juce::Colours::blue));
    EXPECT_TRUE (looksLike (page.getFrontThumbnail().getImage().getPixelAt (20, 20), juce::Colours::red))
        << "the front cover stays";
    EXPECT_EQ (w.model().getFrontCover(), front);

    // A dropped path that is no longer there, or a named pipe, changes nothing.
    const auto pipe = temp.file ("pipe.png");
    // A named pipe exists on disk but is no regular file. Opening one for reading blocks until a
    // writer comes, so a load that tried it could hang.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    for (auto& ignored : { temp.file ("gone.png"), pipe })
    {
        // Dropped where the front cover already is, so a wrongly accepted path would replace a
        // known value.
        w.frame->filesDropped ({ ignored.getFullPathName() }, 150, 100);
        EXPECT_EQ (w.model().getFrontCover(), front) << ignored.getFileName();
        EXPECT_EQ (page.getFrontThumbnail().getCurrentFile(), front);
    }

    auto& album = *findChild<juce::TextEditor> (page, "album");
    album.setText ("Live", true);
    findChild<juce::TextEditor> (page, "genre")->setText ("Rock", true);
    // Waits for the typed text to reach the model; otherwise Reset would have nothing to clear
    // there and the checks below would prove little.
    ASSERT_TRUE (pumpUntil ([&] { return w.model().getGenre() == "Rock"; }));

    click (*findChild<juce::Button> (page, "Reset"));
    for (auto* name : { "album", "artist", "year", "genre" })
        EXPECT_EQ (findChild<juce::TextEditor> (page, name)->getText(), "") << name;
    EXPECT_EQ (w.model().getAlbum(), "");
    EXPECT_EQ (w.model().getArtist(), "");
    EXPECT_EQ (w.model().getYear(), "");
    EXPECT_EQ (w.model().getGenre(), "");
    // A default File stands for "no cover".
    EXPECT_EQ (w.model().getFrontCover(), juce::File());
    EXPECT_EQ (w.model().getBackCover(), juce::File());
    EXPECT_EQ (page.getFrontDropLabel().getText(), "Drag'n'drop\nfront cover\nhere");
    EXPECT_EQ (page.getBackDropLabel().getText(), "Drag'n'drop\nback cover\nhere");
    // Clearing may also go through a pending load, so the images are checked after the wait.
    ASSERT_TRUE (loaded (page.getFrontThumbnail()));
    ASSERT_TRUE (loaded (page.getBackThumbnail()));
    EXPECT_FALSE (page.getFrontThumbnail().getImage().isValid());
    EXPECT_FALSE (page.getBackThumbnail().getImage().isValid());
    EXPECT_TRUE (front.existsAsFile()) << "covers are used where they are, never moved";
}
