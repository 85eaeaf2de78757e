// How soon a 24-megapixel cover shows in an 80 x 80 cover thumbnail (the album page's), counted from the moment the
// file is handed in (its 100 ms delay included), and the longest time the message thread goes without running a
// 1 ms timer meanwhile. For comparison: how long a full-size read of the same file takes, which is what the window
// would freeze for if the read ran on the message thread.
//   bench_covers [RUNS]   prints one line per cover and a last line against the targets (the JPEG shown within
//                         500 ms, no gap of 50 ms or more); exit status 1 when a target is missed.

#include "ui/widgets/CoverImage.h"
#include "ui/widgets/ThumbnailComponent.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace
{
    constexpr int coverWidth = 6000, coverHeight = 4000;
    constexpr double shownTargetMs = 500.0, gapTargetMs = 50.0;

    /** Something like a photograph: soft gradients, a few shapes and grain, so that the JPEG holds real detail. */
    juce::Image makePicture()
    {
        juce::Image image (juce::Image::RGB, coverWidth, coverHeight, false);
        {
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::orange,
                                                     (float) coverWidth, (float) coverHeight, false));
            g.fillAll();
            std::mt19937 random (24);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);

            for (int i = 0; i < 200; ++i)
            {
                g.setColour (juce::Colour::fromHSV (unit (random), 0.7f, 0.9f, 0.6f));
                g.fillEllipse (unit (random) * coverWidth, unit (random) * coverHeight, 100.0f + 900.0f * unit (random),
                               100.0f + 900.0f * unit (random));
            }
        }

        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
        std::mt19937 random (7);
        std::uniform_int_distribution<int> grain (-12, 12);

        for (int y = 0; y < bitmap.height; ++y)
        {
            auto* p = bitmap.getLinePointer (y);
            for (int x = 0; x < bitmap.width * bitmap.pixelStride; ++x)
                p[x] = (juce::uint8) juce::jlimit (0, 255, p[x] + grain (random));
        }

        return image;
    }

    bool write (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.9f);
        juce::ImageFileFormat& format = file.hasFileExtension ("png") ? (juce::ImageFileFormat&) png : jpeg;
        return out.openedOk() && format.writeImageToStream (image, out);
    }

    /** The longest time between two of its ticks since the last reset. */
    struct GapWatch : public juce::Timer
    {
        void reset()
        {
            last = juce::Time::getMillisecondCounterHiRes();
            longest = 0.0;
        }

        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            longest = std::max (longest, now - last);
            last = now;
        }

        double last = 0.0, longest = 0.0;
    };

    struct Run
    {
        double shownMs = 0.0, longestGapMs = 0.0;
        bool shown = false;
    };

    Run showInThumbnail (const juce::File& file)
    {
        ThumbnailComponent thumbnail;
        thumbnail.setSize (80, 80);
        GapWatch watch;
        watch.startTimer (1);
        watch.reset();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        thumbnail.selectedFileChanged (file);
        while (thumbnail.isLoadPending() && juce::Time::getMillisecondCounterHiRes() - start < 30000.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        Run run;
        run.shownMs = juce::Time::getMillisecondCounterHiRes() - start;
        run.shown = thumbnail.getImage().isValid();
        watch.timerCallback();
        run.longestGapMs = watch.longest;
        return run;
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    /** Prints the cover's line; true when it shows within the targets. */
    bool measure (const juce::String& label, const juce::File& file, int runs)
    {
        std::vector<double> shown, gaps;
        bool allShown = true;

        for (int i = 0; i < runs; ++i)
        {
            const auto run = showInThumbnail (file);
            shown.push_back (run.shownMs);
            gaps.push_back (run.longestGapMs);
            allShown = allShown && run.shown;
        }

        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto full = CoverImage::load (file);
        const auto fullReadMs = juce::Time::getMillisecondCounterHiRes() - start;

        const auto worstShown = *std::max_element (shown.begin(), shown.end());
        const auto worstGap = *std::max_element (gaps.begin(), gaps.end());
        std::printf ("covers: %s (%d x %d, %.1f MB): shown after %.0f ms (median of %d, worst %.0f), longest "
                     "message-thread gap %.1f ms; a full-size read takes %.0f ms%s\n",
                     label.toRawUTF8(), coverWidth, coverHeight, (double) file.getSize() / 1.0e6, median (shown), runs,
                     worstShown, worstGap, fullReadMs, full.isValid() ? "" : " (and fails)");
        return allShown && worstShown < shownTargetMs && worstGap < gapTargetMs;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int runs = argc > 1 ? std::max (1, juce::String (argv[1]).getIntValue()) : 5;

    const auto folder = juce::File::createTempFile ("covers");
    folder.createDirectory();
    const auto jpeg = folder.getChildFile ("cover.jpg"), png = folder.getChildFile ("cover.png");
    std::fprintf (stderr, "writing the covers...\n");
    const auto picture = makePicture();

    if (! write (picture, jpeg) || ! write (picture, png))
    {
        std::fprintf (stderr, "could not write the covers in %s\n", folder.getFullPathName().toRawUTF8());
        folder.deleteRecursively();
        return 1;
    }

    const bool jpegWithin = measure ("24 MP JPEG", jpeg, runs);
    const bool pngWithin = measure ("24 MP PNG", png, runs);
    folder.deleteRecursively();

    std::printf ("covers: targets shown within %.0f ms, gaps under %.0f ms: JPEG %s, PNG %s\n", shownTargetMs,
                 gapTargetMs, jpegWithin ? "within" : "MISSED", pngWithin ? "within" : "MISSED");
    return jpegWithin ? 0 : 1;
}
