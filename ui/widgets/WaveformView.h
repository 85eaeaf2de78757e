#pragma once

#include <JuceHeader.h>

/** The scrolling "Sound preview" of the capture page: each entry of its ring is the mean absolute value of 128
    incoming samples, drawn as a red vertical line around the middle, the newest at the right edge and one entry per
    pixel column. It repaints once per 1000 samples added to it, not per sample. */
class WaveformView : public juce::Component, public juce::ChangeBroadcaster
{
public:
    WaveformView();
    ~WaveformView() override;

    static constexpr int ringSize = 2048;
    static constexpr int samplesPerEntry = 128;
    static constexpr int samplesPerRepaint = 1000;

    void addSample (float sample);
    /** Blanks the ring; the entry being built and the count of entries keep their values. */
    void clear();

    /** The entry written n entries before the newest (0: the newest). */
    float getEntry (int n) const { return ring[(size_t) ((writeIndex - 1 - n) % ringSize + ringSize) % ringSize]; }
    int getNumEntriesWritten() const { return writeIndex; }

    void paint (juce::Graphics& g) override;

private:
    juce::HeapBlock<float> ring { (size_t) ringSize, true };
    float accumulator = 0.0f;
    int writeIndex = 0;
    int pending = 0;
    int samplesSinceRepaint = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformView)
};
