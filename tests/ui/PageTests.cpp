// The page base: the logo and its link box with the hover cursor.
#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "ui/pages/ProjectPage.h"

using namespace testing_support;

namespace
{
    juce::MouseEvent mouseAt (juce::Component& c, int x, int y)
    {
        const juce::Point<float> p ((float) x, (float) y);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, p, now, 1, false);
    }

    /** Records the URLs the logo opens instead of starting a browser. */
    struct OpenedUrls
    {
        OpenedUrls()
        {
            savedOpener = Page::openUrl;
            savedAddress = Page::webAddress;
            Page::openUrl = [this] (const juce::URL& url) { urls.add (url.toString (false)); };
        }
        ~OpenedUrls()
        {
            Page::openUrl = savedOpener;
            Page::webAddress = savedAddress;
        }
        juce::StringArray urls;
        std::function<void (const juce::URL&)> savedOpener;
        juce::String savedAddress;
    };
}

TEST (PageBase, LinkBoxEdges)
{
    const struct
    {
        int x, y;
        bool inside;
    } cases[] = { { 0, 0, true },    { 200, 60, true },  { 200, 0, true },  { 0, 60, true },  { 201, 10, false },
                  { 10, 61, false }, { 300, 30, false }, { -1, 10, false }, { 10, -1, false } };

    AppModel model;
    ProjectPage page (&model);
    page.setSize (435, 345);
    OpenedUrls opened;
    Page::webAddress = "https://www.norvale.example/";

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (Page::isInLinkBox (c.x, c.y), c.inside);
        opened.urls.clear();
        page.mouseDown (mouseAt (page, c.x, c.y));
        ASSERT_EQ (opened.urls.size(), c.inside ? 1 : 0);
        if (c.inside)
        {
            EXPECT_EQ (opened.urls[0], "https://www.norvale.example/");
        }
    }

    Page::webAddress = "";
    opened.urls.clear();
    page.mouseDown (mouseAt (page, 10, 10));
    EXPECT_TRUE (opened.urls.isEmpty()) << "an empty address is no link";
}

TEST (PageBase, LogoIsDecodedAndPaintedInTheCorner)
{
    AppModel model;
    ProjectPage page (&model);
    page.setSize (435, 345);
    ASSERT_TRUE (page.getLogo().isValid());
    EXPECT_EQ (page.getLogo().getWidth(), 481);
    EXPECT_EQ (page.getLogo().getHeight(), 60);

    // The page's own painting, without its children (the project page's labels and buttons).
    juce::Image snapshot (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    {
        juce::Graphics g (snapshot);
        page.paint (g);
    }
    EXPECT_EQ (snapshot.getPixelAt (5, 5).getARGB(), page.getLogo().getPixelAt (5, 5).getARGB());
    EXPECT_EQ (snapshot.getPixelAt (200, 100).getAlpha(), 0) << "nothing painted below the logo";
}

TEST (PageBase, CursorChangesOnlyAfterTheMouseRests)
{
    AppModel model;
    ProjectPage page (&model);
    page.setSize (435, 345);

    // Quick moves across the box, for longer than the hover delay, the message loop running in between: the
    // cursor stays as long as every move came within the delay of the last. (The page reads the same clock; a
    // machine so loaded that a gap reached the delay shows nothing about the moves.)
    juce::uint32 longestGap = 0;
    auto lastMove = juce::Time::getMillisecondCounter();
    const auto started = lastMove;
    for (int x = 0; lastMove - started < (juce::uint32) (4 * Page::hoverDelayMs); x = (x + 10) % 200)
    {
        const auto now = juce::Time::getMillisecondCounter(); // the page notes its move after this
        longestGap = juce::jmax (longestGap, now - lastMove);
        lastMove = now;
        page.mouseMove (mouseAt (page, x, 30));
        pump (5);
    }
    longestGap = juce::jmax (longestGap, juce::Time::getMillisecondCounter() - lastMove);
    if (longestGap < (juce::uint32) Page::hoverDelayMs)
        EXPECT_FALSE (page.isShowingLinkCursor()) << "the longest gap between moves was " << longestGap << " ms";

    ASSERT_TRUE (pumpUntil ([&] { return page.isShowingLinkCursor(); }, 2000)) << "rested inside the box";

    page.mouseMove (mouseAt (page, 300, 30));
    EXPECT_TRUE (page.isShowingLinkCursor()) << "a move after the rest keeps the cursor";
    ASSERT_TRUE (pumpUntil ([&] { return ! page.isShowingLinkCursor(); }, 2000)) << "rested outside the box";
}
