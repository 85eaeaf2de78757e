// The capture page's widgets painted into images: level meter, clip light, waveform view, two-state button.
#include "support/TestSupport.h"
#include "ui/widgets/LevelMeter.h"
#include "ui/widgets/ClipLight.h"
#include "ui/widgets/TwoStateButton.h"
#include "ui/widgets/WaveformView.h"

namespace
{
    juce::Image paintInto (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }

    const juce::Colour grey = juce::Colours::lightgrey;

    /** The rows of a column whose pixel is not the light grey of an empty area. */
    juce::Array<int> paintedRows (const juce::Image& image, int x)
    {
        juce::Array<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y) != grey)
                rows.add (y);
        return rows;
    }

    void addEntry (WaveformView& view, float value)
    {
        for (int i = 0; i < WaveformView::samplesPerEntry; ++i)
            view.addSample (value);
    }

    /** An entry of exactly the given value: one sample of 128 times it, then silence. The scaling by 1/128 is
        exact, so the entry is the float nearest to the value. */
    void addExactEntry (WaveformView& view, float value)
    {
        view.addSample (value * (float) WaveformView::samplesPerEntry);
        for (int i = 1; i < WaveformView::samplesPerEntry; ++i)
            view.addSample (0.0f);
    }

    /** Counts the repaints asked of the component it is cached for (the component owns it). */
    struct RepaintCounter : public juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return ++repaints, false; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++repaints, false; }
        void releaseResources() override {}

        int repaints = 0;
    };

    void addSamples (WaveformView& view, int count)
    {
        for (int i = 0; i < count; ++i)
            view.addSample (0.5f);
    }
}

TEST (LevelMeter, TheBarRisesFromTheBottomToTheClampedLevel)
{
    const struct
    {
        float value, level;
        int top; // first row of the bar in a 195-pixel meter
    } cases[] = { { 1.7f, 1.0f, 0 }, { -0.3f, 0.0f, 195 }, { 0.5f, 0.5f, 97 }, { 0.25f, 0.25f, 146 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        LevelMeter meter;
        EXPECT_EQ (meter.getName(), "Slider Field Component");
        meter.setSize (15, 195);
        meter.setLevel (c.value);
        EXPECT_EQ (meter.getLevel(), c.level);

        // Inside the two-pixel bevel: grey above the bar, the gradient's colour from its top down.
        const auto image = paintInto (meter);
        for (int y = 2; y < 193; ++y)
            ASSERT_EQ (image.getPixelAt (7, y) != grey, y >= c.top) << "row " << y;

        // The bevel: dark along the top, white along the bottom.
        EXPECT_EQ (image.getPixelAt (7, 0), juce::Colour (100, 100, 100));
        EXPECT_EQ (image.getPixelAt (7, 194), juce::Colours::white);
    }

    // The gradient belongs to the component: red near the top, orange further down.
    LevelMeter meter;
    meter.setSize (15, 195);
    meter.setLevel (1.0f);
    const auto image = paintInto (meter);
    const auto high = image.getPixelAt (7, 30), low = image.getPixelAt (7, 150);
    EXPECT_LT (high.getGreen(), low.getGreen()) << "red above, orange below";
    EXPECT_GT (high.getRed(), high.getGreen() + 40);
}

TEST (ClipLight, ARedBallWhenOnGreyWhenOff)
{
    ClipLight light;
    light.setSize (16, 16);
    EXPECT_FALSE (light.isOn());

    auto image = paintInto (light);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), grey) << x << ", " << y;

    light.setOn (true);
    image = paintInto (light);
    const auto centre = image.getPixelAt (7, 7);
    EXPECT_GT (centre.getRed(), centre.getGreen() + 80) << "red in the middle of the 14-pixel ball";
    EXPECT_EQ (image.getPixelAt (15, 15).getAlpha(), 0) << "nothing outside the ball";
}

TEST (WaveformView, EntriesAreMeansOf128AbsoluteSamples)
{
    WaveformView view;

    for (int i = 0; i < 127; ++i)
        view.addSample (i % 2 == 0 ? 0.5f : -0.5f);
    EXPECT_EQ (view.getNumEntriesWritten(), 0) << "127 samples make no entry yet";

    view.addSample (-0.5f);
    ASSERT_EQ (view.getNumEntriesWritten(), 1);
    EXPECT_EQ (view.getEntry (0), 0.5f);

    // Clearing blanks the ring, but the samples of the entry being built still count.
    for (int i = 0; i < 64; ++i)
        view.addSample (0.25f);
    view.clear();
    EXPECT_EQ (view.getEntry (0), 0.0f);
    for (int i = 0; i < 64; ++i)
        view.addSample (0.75f);
    ASSERT_EQ (view.getNumEntriesWritten(), 2);
    EXPECT_EQ (view.getEntry (0), 0.5f);
    EXPECT_EQ (view.getEntry (1), 0.0f);

    // The ring keeps the last 2048 entries.
    for (int i = 0; i < WaveformView::ringSize; ++i)
        addEntry (view, 0.125f);
    EXPECT_EQ (view.getEntry (0), 0.125f);
    EXPECT_EQ (view.getEntry (WaveformView::ringSize - 1), 0.125f);
}

TEST (WaveformView, NewestEntryAtTheRightEdgeDrawnAboveTheSmallestLevel)
{
    WaveformView view;
    view.setSize (300, 40);
    EXPECT_TRUE (view.isOpaque());

    addEntry (view, 0.5f);
    addExactEntry (view, 0.01f);
    addExactEntry (view, 0.011f);
    ASSERT_EQ (view.getEntry (1), 0.01f);
    ASSERT_EQ (view.getEntry (0), 0.011f);

    const auto image = paintInto (view);

    // 0.011 of a 20-pixel half height: a line of 0.44 pixels around the middle, in rows 19 and 20 only.
    const auto newest = paintedRows (image, 299);
    ASSERT_FALSE (newest.isEmpty()) << "0.011 is drawn";
    EXPECT_GE (newest.getFirst(), 19);
    EXPECT_LE (newest.getLast(), 20);
    EXPECT_GT (image.getPixelAt (299, newest.getFirst()).getRed(),
               image.getPixelAt (299, newest.getFirst()).getGreen());

    EXPECT_TRUE (paintedRows (image, 298).isEmpty()) << "0.01 is not drawn";

    // 0.5: from mid - 10 to mid + 10.
    const auto half = paintedRows (image, 297);
    ASSERT_FALSE (half.isEmpty());
    EXPECT_EQ (half.getFirst(), 10);
    EXPECT_EQ (half.getLast(), 29);
    EXPECT_EQ (image.getPixelAt (297, 20), juce::Colours::red);

    EXPECT_TRUE (paintedRows (image, 296).isEmpty()) << "older columns show the zeroed ring";

    view.clear();
    const auto cleared = paintInto (view);
    for (int x = 290; x < 300; ++x)
        EXPECT_TRUE (paintedRows (cleared, x).isEmpty()) << "column " << x;
}

TEST (WaveformView, AViewWiderThanTheRingDrawsOnlyAsManyColumnsAsTheRingHolds)
{
    WaveformView view;
    const int width = WaveformView::ringSize + 52;
    view.setSize (width, 20);

    for (int i = 0; i < WaveformView::ringSize; ++i)
        addEntry (view, 0.5f);

    const auto image = paintInto (view);
    for (int x = 0; x < width; ++x)
        ASSERT_EQ (paintedRows (image, x).isEmpty(), x < 52) << "column " << x;
}

TEST (WaveformView, EachViewRepaintsOncePerThousandOfItsOwnSamples)
{
    WaveformView first, second;
    auto* firstRepaints = new RepaintCounter();
    auto* secondRepaints = new RepaintCounter();
    for (auto [view, counter] : { std::pair (&first, firstRepaints), std::pair (&second, secondRepaints) })
    {
        view->setBounds (0, 0, 100, 20);
        view->setVisible (true);
        view->setCachedComponentImage (counter);
        counter->repaints = 0; // the repaint that taking the image asks for
    }

    // Samples added to one view do not bring the other's repaint nearer.
    addSamples (first, WaveformView::samplesPerRepaint - 1);
    addSamples (second, WaveformView::samplesPerRepaint - 1);
    EXPECT_EQ (firstRepaints->repaints, 0);
    EXPECT_EQ (secondRepaints->repaints, 0);

    addSamples (second, 1);
    EXPECT_EQ (firstRepaints->repaints, 0);
    EXPECT_EQ (secondRepaints->repaints, 1);
    addSamples (first, 1);
    EXPECT_EQ (firstRepaints->repaints, 1);

    addSamples (first, WaveformView::samplesPerRepaint - 1);
    EXPECT_EQ (firstRepaints->repaints, 1);
    addSamples (first, 1);
    EXPECT_EQ (firstRepaints->repaints, 2);
    EXPECT_EQ (secondRepaints->repaints, 1);
}

TEST (TwoStateButton, OnShowsAnOrangeOverlayOverTheNormalLook)
{
    TwoStateButton button ("Capture");
    EXPECT_EQ (button.getName(), "Capture");
    EXPECT_EQ (button.getButtonText(), "Capture");
    EXPECT_TRUE (button.getTooltip().isEmpty());
    button.setSize (80, 50);

    const auto off = paintInto (button);
    button.setState (true);
    EXPECT_TRUE (button.getState());
    const auto on = paintInto (button);
    button.setState (false);
    EXPECT_EQ (paintInto (button).getPixelAt (40, 10), off.getPixelAt (40, 10)) << "off again: no overlay";

    // Inside the rounded overlay: the off look with 20 % orange over it.
    for (auto p : { juce::Point<int> (40, 10), juce::Point<int> (20, 40), juce::Point<int> (60, 25) })
    {
        SCOPED_TRACE (p.toString());
        const auto expected = off.getPixelAt (p.x, p.y).overlaidWith (juce::Colours::orange.withAlpha (0.2f));
        const auto got = on.getPixelAt (p.x, p.y);
        EXPECT_NEAR (got.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (got.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (got.getBlue(), expected.getBlue(), 2);
    }

    // The corners stay outside the overlay's rounded ends.
    EXPECT_EQ (on.getPixelAt (1, 1), off.getPixelAt (1, 1));
    EXPECT_EQ (on.getPixelAt (78, 48), off.getPixelAt (78, 48));
}
