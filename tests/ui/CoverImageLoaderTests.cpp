// Covers read off the message thread and scaled to the size they are shown at: the loader's requests, their
// supersession and cancel, and the scaled reading of PNG and JPEG files.
#include "support/PageTestHelpers.h"
#include "ui/widgets/CoverImageLoader.h"
#include "ui/widgets/ThumbnailComponent.h"
#include <atomic>

using namespace testing_support;

namespace
{
    /** The colour that GatedReader gives the image of a file: red for a name with "red" in it, else blue. */
    juce::Colour colourOf (const juce::File& file)
    {
        return file.getFileName().contains ("red") ? juce::Colours::red : juce::Colours::blue;
    }

    /** A reader that holds each reading until the test opens its gate (or the reading is told to stop), and then
        returns an image of the requested size. */
    struct GatedReader
    {
        juce::WaitableEvent started, gate, done;
        std::atomic<int> readings { 0 }, finished { 0 }, stopsSeen { 0 };
        std::atomic<bool> ranOnMessageThread { false };

        CoverImageLoader::Reader reader()
        {
            return [this] (const juce::File& file, int maxWidth, int maxHeight, const CoverImage::StopCheck& shouldStop)
            {
                ++readings;
                juce::Image image (juce::Image::RGB, juce::jmax (1, maxWidth), juce::jmax (1, maxHeight), false);
                image.clear (image.getBounds(), colourOf (file));

                if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                {
                    ranOnMessageThread = true;
                    return image;
                }

                started.signal();
                while (! gate.wait (5))
                    if (shouldStop())
                    {
                        ++stopsSeen;
                        break;
                    }

                ++finished;
                done.signal();
                return image;
            };
        }
    };

    /** Counts its ticks on the message thread. */
    struct CallbackTicker : public juce::Timer
    {
        void timerCallback() override
        {
            ++ticks;
            if (onTick != nullptr)
                onTick();
        }
        int ticks = 0;
        std::function<void()> onTick;
    };

    /** An image file whose left half is red and right half blue, PNG or JPEG by its extension. */
    juce::File writeHalves (const juce::File& file, int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, false);
        image.clear ({ 0, 0, width / 2, height }, juce::Colours::red);
        image.clear ({ width / 2, 0, width - width / 2, height }, juce::Colours::blue);
        return writeImage (file, image);
    }
}

//==============================================================================
TEST (CoverImageLoader, TheMessageThreadAnswersWhileACoverIsRead)
{
    GatedReader r;
    CoverImageLoader loader (r.reader());
    juce::Array<juce::Image> shown;

    loader.load (juce::File ("/covers/front.jpg"), 80, 60, [&] (const juce::Image& image) { shown.add (image); });
    EXPECT_TRUE (loader.isLoading());
    ASSERT_FALSE (r.ranOnMessageThread) << "the reading runs on the loader's own thread";
    ASSERT_TRUE (r.started.wait (5000));

    // While the reading is held, the message thread keeps running its timers.
    CallbackTicker ticker;
    ticker.startTimer (1);
    ASSERT_TRUE (pumpUntil ([&] { return ticker.ticks >= 5; }));
    EXPECT_TRUE (shown.isEmpty());
    EXPECT_TRUE (loader.isLoading());

    r.gate.signal();
    ASSERT_TRUE (pumpUntil ([&] { return shown.size() == 1; }));
    EXPECT_FALSE (loader.isLoading());
    EXPECT_EQ (shown[0].getBounds(), juce::Rectangle<int> (80, 60));
    EXPECT_TRUE (drainMessages());
    EXPECT_EQ (shown.size(), 1);
}

TEST (CoverImageLoader, ANewRequestOrACancelDropsTheReadingBefore)
{
    GatedReader r;
    CoverImageLoader loader (r.reader());
    juce::StringArray shown;
    const auto request = [&] (const juce::String& name)
    { loader.load (juce::File ("/covers/" + name), 10, 10, [&, name] (const juce::Image&) { shown.add (name); }); };

    request ("first");
    ASSERT_TRUE (r.started.wait (5000));
    request ("second");

    // The first reading is told to stop; the second one starts and shows once it is done.
    ASSERT_TRUE (r.started.wait (5000));
    EXPECT_EQ (r.stopsSeen.load(), 1);
    EXPECT_TRUE (loader.isLoading());
    r.gate.signal();
    ASSERT_TRUE (pumpUntil ([&] { return ! loader.isLoading(); }));
    EXPECT_TRUE (drainMessages());
    EXPECT_EQ (shown, juce::StringArray ({ "second" }));

    // A cancelled reading shows nothing, even once it has read its image.
    request ("third");
    ASSERT_TRUE (r.started.wait (5000));
    loader.cancel();
    EXPECT_FALSE (loader.isLoading());
    r.gate.signal();
    ASSERT_TRUE (pumpUntil ([&] { return r.finished == 3; }));
    EXPECT_TRUE (drainMessages());
    EXPECT_EQ (shown, juce::StringArray ({ "second" }));
    EXPECT_EQ (r.readings.load(), 3);
}

TEST (CoverImageLoader, ADestroyedLoaderCallsNothing)
{
    for (bool readingDone : { false, true })
    {
        SCOPED_TRACE (readingDone ? "reading done" : "reading held");
        GatedReader r;
        auto loader = std::make_unique<CoverImageLoader> (r.reader());
        int calls = 0;
        loader->load (juce::File ("/covers/front.png"), 10, 10, [&] (const juce::Image&) { ++calls; });
        ASSERT_TRUE (r.started.wait (5000));

        // Its image read, without the message loop running: the callback may be posted already.
        if (readingDone)
        {
            r.gate.signal();
            ASSERT_TRUE (r.done.wait (5000));
        }

        // A held reading is told to stop; the destructor returns once it has.
        loader = nullptr;
        EXPECT_EQ (r.finished.load(), 1);
        EXPECT_TRUE (drainMessages());
        EXPECT_EQ (calls, 0);
    }
}

TEST (CoverImageLoader, AThumbnailReadingACoverLeavesTheWindowAnswering)
{
    GatedReader r;
    juce::Rectangle<int> requested;
    ThumbnailComponent thumbnail (
        [&r, &requested, read = r.reader()] (const juce::File& f, int w, int h, const CoverImage::StopCheck& stop)
        {
            requested = { w, h };
            return read (f, w, h, stop);
        });
    thumbnail.setSize (80, 70);

    thumbnail.selectedFileChanged (juce::File ("/covers/front.jpg"));
    ASSERT_TRUE (pumpUntil ([&] { return r.started.wait (0); })) << "the reading starts after the delay";
    ASSERT_FALSE (r.ranOnMessageThread);
    EXPECT_EQ (requested, juce::Rectangle<int> (80, 70)) << "read at the size it is drawn at";

    CallbackTicker ticker;
    ticker.startTimer (1);
    ASSERT_TRUE (pumpUntil ([&] { return ticker.ticks >= 5; }));
    EXPECT_TRUE (thumbnail.isLoadPending());
    EXPECT_FALSE (thumbnail.getImage().isValid());

    r.gate.signal();
    ASSERT_TRUE (pumpUntil ([&] { return ! thumbnail.isLoadPending(); }));
    EXPECT_EQ (thumbnail.getImage().getBounds(), juce::Rectangle<int> (80, 70));

    // A reading that ends after another file was handed in never shows; the new file does.
    juce::Array<juce::Colour> shown;
    ticker.onTick = [&]
    {
        if (thumbnail.getImage().isValid())
            shown.addIfNotAlreadyThere (thumbnail.getImage().getPixelAt (0, 0));
    };
    thumbnail.selectedFileChanged (juce::File ("/covers/red.jpg"));
    ASSERT_TRUE (pumpUntil ([&] { return r.started.wait (0); }));
    thumbnail.selectedFileChanged (juce::File ("/covers/blue.jpg"));
    r.done.reset();
    r.gate.signal();
    ASSERT_TRUE (r.done.wait (5000));
    ASSERT_TRUE (pumpUntil ([&] { return r.started.wait (0); })) << "the new file is read after the delay";
    r.gate.signal();
    ASSERT_TRUE (pumpUntil ([&] { return ! thumbnail.isLoadPending(); }));
    EXPECT_EQ (thumbnail.getImage().getPixelAt (0, 0), juce::Colours::blue);
    EXPECT_FALSE (shown.contains (juce::Colours::red));
}

TEST (CoverImageLoader, ALargeCoverShowsInTheThumbnailAtItsSize)
{
    TempFolder temp;
    const auto cover = writeHalves (temp.file ("large.jpg"), 4000, 3000);
    ThumbnailComponent thumbnail;
    thumbnail.setSize (80, 80);
    thumbnail.selectedFileChanged (cover);
    ASSERT_TRUE (pumpUntil ([&] { return ! thumbnail.isLoadPending(); }));
    EXPECT_EQ (thumbnail.getImage().getBounds(), juce::Rectangle<int> (80, 60));
    EXPECT_TRUE (looksLike (thumbnail.getImage().getPixelAt (20, 30), juce::Colours::red, 6));
    EXPECT_TRUE (looksLike (thumbnail.getImage().getPixelAt (60, 30), juce::Colours::blue, 6));
}

//==============================================================================
TEST (CoverImageReading, ImagesAreReadScaledToFitKeepingTheirShape)
{
    const struct
    {
        const char* name;
        int width, height, maxWidth, maxHeight;
        juce::Rectangle<int> read;
    } cases[] = {
        { "wide.jpg", 1600, 800, 80, 80, { 80, 40 } },    { "tall.png", 300, 1200, 80, 80, { 20, 80 } },
        { "large.jpg", 2400, 1800, 80, 80, { 80, 60 } },  { "odd.jpg", 1001, 999, 80, 80, { 80, 80 } },
        { "small.png", 30, 20, 80, 80, { 30, 20 } },      { "small.jpg", 60, 90, 80, 80, { 53, 80 } },
        { "no limit.jpg", 640, 480, 0, 0, { 640, 480 } }, { "wide box.png", 400, 400, 200, 50, { 50, 50 } },
    };

    TempFolder temp;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeHalves (temp.file (c.name), c.width, c.height);
        const auto image = CoverImage::load (file, c.maxWidth, c.maxHeight);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getBounds(), c.read);

        // Each half keeps its colour; the averaged column in the middle is the only mixed one.
        const int y = image.getHeight() / 2;
        EXPECT_TRUE (looksLike (image.getPixelAt (image.getWidth() / 4, y), juce::Colours::red, 6))
            << image.getPixelAt (image.getWidth() / 4, y).toDisplayString (true);
        EXPECT_TRUE (looksLike (image.getPixelAt (image.getWidth() * 3 / 4, y), juce::Colours::blue, 6))
            << image.getPixelAt (image.getWidth() * 3 / 4, y).toDisplayString (true);
    }
}

TEST (CoverImageReading, AReadToldToStopGivesNoImage)
{
    TempFolder temp;
    for (auto* name : { "cover.png", "cover.jpg" })
    {
        SCOPED_TRACE (name);
        const auto file = writeHalves (temp.file (name), 400, 300);
        int asked = 0;
        EXPECT_FALSE (CoverImage::load (file, 80, 80, [&] { return ++asked > 2; }).isValid());
        EXPECT_EQ (asked, 3) << "asked row by row until it stopped";
        EXPECT_TRUE (CoverImage::load (file, 80, 80, [] { return false; }).isValid());
    }
}

TEST (CoverImageReading, APngKeepsItsTransparencyWhenScaled)
{
    TempFolder temp;
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    image.clear ({ 0, 0, 100, 100 }, juce::Colours::red.withAlpha ((juce::uint8) 0x80));
    const auto file = writeImage (temp.file ("half clear.png"), image);

    const auto read = CoverImage::load (file, 50, 50);
    ASSERT_EQ (read.getBounds(), juce::Rectangle<int> (50, 25));
    // Premultiplied 8-bit pixels lose a few steps of a half-transparent colour on each way.
    EXPECT_TRUE (looksLike (read.getPixelAt (12, 12), juce::Colours::red.withAlpha ((juce::uint8) 0x80), 6))
        << read.getPixelAt (12, 12).toDisplayString (true);
    EXPECT_EQ (read.getPixelAt (37, 12).getAlpha(), 0);
}
