// The cover thumbnail: loading 100 ms after the last change, scaling down and centring, and files that are no
// image.
#include "support/PageTestHelpers.h"
#include "ui/widgets/ThumbnailComponent.h"
#include <sys/stat.h>
#include <zlib.h>

using namespace testing_support;

namespace
{
    /** A copy of the file with its bytes from start on cut off (end < 0) or overwritten by 0xff (end > start). */
    juce::File damagedCopy (const juce::File& source, const juce::File& target, int start, int end)
    {
        // The damage is done in memory and written to the target, so the source stays intact for
        // further copies.
        juce::MemoryBlock data;
        EXPECT_TRUE (source.loadFileAsData (data));
        // With start 20 and end -1, bytes 0 to 19 remain. With 16 and 24, the eight bytes 16 to 23
        // become 0xff and the length stays the same; the second loop condition stops at the end of
        // a shorter file.
        if (end < 0)
            data.setSize ((size_t) start);
        else
            for (int i = start; i < end && i < (int) data.getSize(); ++i)
                data[(size_t) i] = (char) 0xff;
        EXPECT_TRUE (target.replaceWithData (data.getData(), data.getSize()));
        return target;
    }

    /** A copy of the file whose image claims width x height: the PNG header (with its checksum) or the JPEG frame
        header is rewritten. */
    juce::File oversizedCopy (const juce::File& source, const juce::File& target, int width, int height)
    {
        juce::MemoryBlock data;
        EXPECT_TRUE (source.loadFileAsData (data));
        auto* bytes = static_cast<unsigned char*> (data.getData());
        // Fills from the last byte backwards, taking the lowest eight bits each time: 20000 is
        // 0x4e20, so four bytes become 00 00 4e 20. Values must fit in numBytes, as higher bits
        // are dropped.
        const auto putBigEndian = [] (unsigned char* p, juce::uint32 value, int numBytes)
        {
            for (int i = numBytes - 1; i >= 0; --i, value >>= 8)
                p[i] = (unsigned char) (value & 0xff);
        };

        // The branch follows the file name, so the source must really hold the format its
        // extension names.
        if (source.hasFileExtension ("png"))
        {
            // The IHDR chunk: length at 8, type at 12, width at 16, height at 20, checksum at 29.
            putBigEndian (bytes + 16, (juce::uint32) width, 4);
            putBigEndian (bytes + 20, (juce::uint32) height, 4);
            // The checksum covers the four type bytes and the 13 data bytes, 17 from offset 12, so
            // it must be computed after width and height are written. With a stale checksum a
            // reader could reject the file for that alone, and the claimed size would not be
            // tested.
            putBigEndian (bytes + 29, (juce::uint32) crc32 (0, bytes + 12, 17), 4);
        }
        else
        {
            // The baseline frame header FF C0: length, precision, then height and width.
            for (size_t i = 0; i + 9 < data.getSize(); ++i)
                if (bytes[i] == 0xff && bytes[i + 1] == 0xc0)
                {
                    // The marker takes two bytes, the length two and the precision one, which puts
                    // the height at i + 5 and the width at i + 7. The loop bound keeps the last
                    // byte written, i + 8, inside the data.
                    putBigEndian (bytes + i + 5, (juce::uint32) height, 2);
                    putBigEndian (bytes + i + 7, (juce::uint32) width, 2);
                    // Only the first match is rewritten; later FF C0 bytes are left alone.
                    break;
                }
        }

        EXPECT_TRUE (target.replaceWithData (data.getData(), data.getSize()));
        return target;
    }

    bool waitForLoad (ThumbnailComponent& thumbnail)
    {
        // Pending ends for a failed load too, so true says only that the attempt is over. Callers
        // check the image separately.
        return pumpUntil ([&] { return ! thumbnail.isLoadPending(); });
    }

    juce::Colour colourOf (const ThumbnailComponent& thumbnail)
    {
        // The middle pixel stands for the whole picture, which is enough because the test images
        // have a single colour. Transparent black means no image and equals none of the colours
        // used.
        const auto& image = thumbnail.getImage();
        return image.isValid() ? image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2)
                               : juce::Colours::transparentBlack;
    }

    juce::Image paintOf (ThumbnailComponent& thumbnail)
    {
        // At scale 1 a snapshot pixel has the same coordinates as the component, and places where
        // nothing is painted keep alpha 0.
        return thumbnail.createComponentSnapshot (thumbnail.getLocalBounds(), true, 1.0f);
    }
}

TEST (Thumbnail, TheSamePathLoadsOnceAndAPathInOtherLetterCaseIsAnotherFile)
{
    TempFolder temp;
    const auto lower = writeImage (temp.file ("cover.png"), 8, 8, juce::Colours::red);
    // The two names differ only in letter case, so this test needs a file system that keeps them
    // as separate files; otherwise the blue image would replace the red one.
    const auto upper = writeImage (temp.file ("COVER.png"), 8, 8, juce::Colours::blue);
    ThumbnailComponent thumbnail;
    thumbnail.setSize (80, 80);

    thumbnail.selectedFileChanged (lower);
    EXPECT_TRUE (thumbnail.isLoadPending());
    EXPECT_FALSE (thumbnail.getImage().isValid()) << "nothing is loaded before the delay";
    ASSERT_TRUE (waitForLoad (thumbnail));
    EXPECT_EQ (colourOf (thumbnail), juce::Colours::red);

    // The same path again: no new load, even after the file changed on disk.
    writeImage (lower, 8, 8, juce::Colours::green);
    // A new File object with the same path shows that the comparison goes by path, not by object.
    // The picture staying red, though the file is now green, shows that nothing was read again.
    thumbnail.selectedFileChanged (juce::File (lower.getFullPathName()));
    EXPECT_FALSE (thumbnail.isLoadPending());
    EXPECT_EQ (colourOf (thumbnail), juce::Colours::red);

    thumbnail.selectedFileChanged (upper);
    EXPECT_TRUE (thumbnail.isLoadPending());
    ASSERT_TRUE (waitForLoad (thumbnail));
    EXPECT_EQ (thumbnail.getCurrentFile(), upper);
    EXPECT_EQ (colourOf (thumbnail), juce::Colours::blue);
}

TEST (Thumbnail, TwoFilesWithinTheDelayLoadOnlyTheSecond)
{
    TempFolder temp;
    const auto first = writeImage (temp.file ("first.png"), 8, 8, juce::Colours::red);
    const auto second = writeImage (temp.file ("second.png"), 8, 8, juce::Colours::blue);
    ThumbnailComponent thumbnail;
    thumbnail.setSize (80, 80);

    // Both calls come without the message loop running in between, so the timer cannot fire for
    // the first file.
    thumbnail.selectedFileChanged (first);
    thumbnail.selectedFileChanged (second);

    // Nothing loads at once: the load waits for the delay after the last change. (JUCE's timers may fire a few
    // milliseconds before the delay is up, so the wait itself is not timed.)
    EXPECT_TRUE (thumbnail.isLoadPending());
    EXPECT_FALSE (thumbnail.getImage().isValid());

    // The first image that ever shows is the second file's.
    ASSERT_TRUE (pumpUntil ([&] { return thumbnail.getImage().isValid(); }));
    EXPECT_EQ (colourOf (thumbnail), juce::Colours::blue);
    EXPECT_FALSE (thumbnail.isLoadPending());
}

TEST (Thumbnail, ImagesAreOnlyReducedKeepingTheirShapeAndCentred)
{
    // The scale is the smaller of the two side ratios, at most 1. For 2000 x 1000 in a 100 x 100
    // component that is 0.05, giving 100 x 50 with (100 - 50) / 2 = 25 above and below. 40 x 400
    // shrinks by 0.25 to 10 x 100 with 45 at each side, and 50 x 50 is not enlarged.
    const struct
    {
        int width, height;
        juce::Rectangle<int> drawn;
    } cases[] = { { 2000, 2000, { 0, 0, 100, 100 } },
                  { 50, 50, { 25, 25, 50, 50 } },
                  { 2000, 1000, { 0, 25, 100, 50 } },
                  { 40, 400, { 45, 0, 10, 100 } },
                  { 100, 100, { 0, 0, 100, 100 } } };

    TempFolder temp;
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        ThumbnailComponent thumbnail;
        thumbnail.setSize (100, 100);
        thumbnail.selectedFileChanged (
            writeImage (temp.file (juce::String (c.width) + "x" + juce::String (c.height) + ".png"), c.width, c.height,
                        juce::Colours::blue));
        ASSERT_TRUE (waitForLoad (thumbnail));

        const auto painted = paintOf (thumbnail);
        const auto r = c.drawn;
        // A rectangle's right and bottom edges lie one past its last pixel, so 1, 1 is taken off
        // the bottom right corner to stay inside.
        for (auto p : { r.getTopLeft(), r.getBottomRight() - juce::Point<int> (1, 1), r.getCentre() })
            EXPECT_TRUE (looksLike (painted.getPixelAt (p.x, p.y), juce::Colours::blue))
                << "inside at " << p.toString();
        // These points lie one pixel beyond the middle of each edge. Where the picture touches the
        // component's border they fall outside the snapshot and are skipped: for 2000 x 1000 only
        // 50, 24 and 50, 75 are checked.
        for (auto p :
             { juce::Point<int> (r.getX() - 1, r.getCentreY()), juce::Point<int> (r.getRight(), r.getCentreY()),
               juce::Point<int> (r.getCentreX(), r.getY() - 1), juce::Point<int> (r.getCentreX(), r.getBottom()) })
            if (painted.getBounds().contains (p))
                EXPECT_EQ (painted.getPixelAt (p.x, p.y).getAlpha(), 0) << "outside at " << p.toString();
    }
}

TEST (Thumbnail, PngAndJpegFilesAreReadByTheirContent)
{
    TempFolder temp;
    // In the last two cases the name starts with the real format while the extension claims the
    // other one.
    const struct
    {
        const char* name;
        int width, height;
        juce::Colour colour;
    } cases[] = { { "cover.png", 30, 20, juce::Colours::red },
                  { "cover.jpg", 20, 30, juce::Colours::blue },
                  { "jpeg named.png", 16, 16, juce::Colours::green },
                  { "png named.jpeg", 16, 16, juce::Colours::red } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The image is first written under an extension that matches its format, then renamed, so
        // the content stays JPEG or PNG behind the misleading name. The first two cases need no
        // rename.
        const auto written = juce::String (c.name).startsWith ("jpeg")  ? temp.file ("written.jpg")
                             : juce::String (c.name).startsWith ("png") ? temp.file ("written.png")
                                                                        : temp.file (c.name);
        writeImage (written, c.width, c.height, c.colour);
        const auto file = temp.file (c.name);
        if (file != written)
            ASSERT_TRUE (written.moveFileTo (file));

        ThumbnailComponent thumbnail;
        thumbnail.setSize (80, 80);
        thumbnail.selectedFileChanged (file);
        ASSERT_TRUE (waitForLoad (thumbnail));
        ASSERT_TRUE (thumbnail.getImage().isValid());
        EXPECT_EQ (thumbnail.getImage().getWidth(), c.width);
        EXPECT_EQ (thumbnail.getImage().getHeight(), c.height);
        // Compared loosely because JPEG is lossy and may shift the colour slightly.
        EXPECT_TRUE (looksLike (colourOf (thumbnail), c.colour)) << colourOf (thumbnail).toDisplayString (true);
    }
}

TEST (Thumbnail, ADamagedJpegShowsWhatCouldBeDecoded)
{
    TempFolder temp;
    // Headers and tables take the first 600 bytes or so; the rows of blocks follow.
    const auto jpeg = writeImage (temp.file ("good.jpg"), 512, 512, juce::Colours::red);
    // Guards the cut below: with more than 1500 bytes, removing 400 leaves over 1100, so the
    // headers survive and only picture data is lost.
    ASSERT_GT (jpeg.getSize(), 1500);
    ThumbnailComponent thumbnail;
    thumbnail.setSize (64, 64);
    thumbnail.selectedFileChanged (damagedCopy (jpeg, temp.file ("data cut.jpg"), (int) jpeg.getSize() - 400, -1));
    ASSERT_TRUE (waitForLoad (thumbnail));
    ASSERT_TRUE (thumbnail.getImage().isValid());
    // The rows are stored from the top down, so a pixel near the top comes from data before the
    // cut.
    EXPECT_TRUE (looksLike (thumbnail.getImage().getPixelAt (10, 2), juce::Colours::red));
}

TEST (Thumbnail, AFileThatIsNoImageClearsThePicture)
{
    TempFolder temp;
    const auto good = writeImage (temp.file ("good.png"), 64, 64, juce::Colours::red);
    const auto jpeg = writeImage (temp.file ("good.jpg"), 64, 64, juce::Colours::red);
    const auto pngSize = (int) good.getSize();

    // A one-pixel GIF: JUCE's GIF reader trusts the file's sizes and codes, so GIF is not read.
    const unsigned char gifBytes[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0, 0,  0,
                                       0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1, 0, ';' };
    // The bytes form a GIF with a picture in it, so the thumbnail stays empty because of the
    // format, not because of damage.
    const auto gif = temp.file ("cover.gif");
    ASSERT_TRUE (gif.replaceWithData (gifBytes, sizeof (gifBytes)));
    const auto text = temp.file ("notes.jpg");
    ASSERT_TRUE (text.replaceWithText ("not an image"));
    const auto empty = temp.file ("empty.png");
    ASSERT_TRUE (empty.create());
    const auto folder = temp.file ("folder.png");
    ASSERT_TRUE (folder.createDirectory());
    const auto pipe = temp.file ("pipe.png");
    // Opening a pipe for reading waits until someone opens it for writing, which nobody does here,
    // so a loader that tried would hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0) << "a pipe would block a reader";

    // The list goes from damaged headers and data to files that claim huge sizes, other kinds of
    // content, things that are no regular file, a missing file and an empty path. 20000 x 20000
    // means 400 million pixels from a tiny file, so the claimed size has to be checked before
    // memory is set aside for the picture.
    for (auto& bad : { damagedCopy (good, temp.file ("header cut.png"), 20, -1),
                       damagedCopy (good, temp.file ("data cut.png"), pngSize / 2, -1),
                       damagedCopy (good, temp.file ("size damaged.png"), 16, 24),
                       damagedCopy (jpeg, temp.file ("header cut.jpg"), 30, -1),
                       damagedCopy (jpeg, temp.file ("tables damaged.jpg"), 20, 200),
                       oversizedCopy (good, temp.file ("huge.png"), 20000, 20000),
                       oversizedCopy (jpeg, temp.file ("huge.jpg"), 60000, 60000), gif, text, empty, folder, pipe,
                       temp.file ("missing.png"), juce::File() })
    {
        SCOPED_TRACE (bad.getFileName());
        ThumbnailComponent thumbnail;
        thumbnail.setSize (40, 40);
        // A good image is loaded first in each pass. A new thumbnail is empty anyway, so without
        // it the checks below would pass even if a bad file left the old picture standing.
        thumbnail.selectedFileChanged (good);
        ASSERT_TRUE (waitForLoad (thumbnail));
        ASSERT_TRUE (thumbnail.getImage().isValid());

        thumbnail.selectedFileChanged (bad);
        ASSERT_TRUE (waitForLoad (thumbnail));
        EXPECT_FALSE (thumbnail.getImage().isValid());
        // 20, 20 is the centre of the 40 x 40 component, which the good image had covered.
        EXPECT_EQ (paintOf (thumbnail).getPixelAt (20, 20).getAlpha(), 0) << "nothing is drawn";
    }
}
