#include "ui/widgets/WaveformView.h"

WaveformView::WaveformView()
{
    setOpaque (true);
}

WaveformView::~WaveformView() = default;

void WaveformView::addSample (float sample)
{
    accumulator += std::abs (sample);

    if (++pending == samplesPerEntry)
    {
        ring[writeIndex % ringSize] = accumulator * (1.0f / (float) samplesPerEntry);
        ++writeIndex;
        pending = 0;
        accumulator = 0.0f;
    }

    if (++samplesSinceRepaint == samplesPerRepaint)
    {
        repaint();
        samplesSinceRepaint = 0;
    }
}

void WaveformView::clear()
{
    std::fill (ring.get(), ring.get() + ringSize, 0.0f);
}

void WaveformView::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const float mid = (float) getHeight() * 0.5f;

    g.fillAll (juce::Colours::lightgrey);
    g.setColour (juce::Colours::red);

    // One column per entry, the newest at the right edge; a view wider than the ring leaves its left part blank.
    for (int x = w - 1; x >= juce::jmax (0, w - ringSize); --x)
    {
        const float v = ring[(writeIndex - (w - x) + ringSize) % ringSize];

        if (v > 0.01f)
            g.drawVerticalLine (x, mid - v * mid, mid + v * mid);
    }
}
