#pragma once

#include <JuceHeader.h>

class TrackPlayer;

/** The track page's position slider. Its value is a sample position in the track the preview player plays; its
    label shows the position and the track's length as times ("59.99 / 3:12.40"). While the user drags it, the
    page's periodic updates leave the label alone so that it follows the drag; when the drag ends, the player
    continues from the chosen position. */
class PlaySlider : public juce::Slider
{
public:
    explicit PlaySlider (const juce::String& sliderName);
    ~PlaySlider() override;

    /** The time label; the owner adds it as its own child (over the slider, which then gets its clicks). The
        owner may delete it with its children; otherwise the slider deletes it. */
    juce::Label* getTimeLabel() noexcept { return timeLabel.getComponent(); }

    /** The address of the owner's player pointer, which may be null at any moment. */
    void setPlayerRef (TrackPlayer** ref) noexcept { playerRef = ref; }
    void setDragging (bool isDragging) noexcept { dragging = isDragging; }
    bool isDragging() const noexcept { return dragging; }

    /** Rate and length (in samples) of the track being played; both are truncated. */
    void setTimeBase (double sampleRate, double lengthInSamples);

    /** Sets the label's text, unless a drag is in progress and force is false. */
    void setTimeText (const juce::String& text, bool force);
    juce::String getTimeText() const;

    /** Shows "position / length" as times. */
    void showPosition (juce::int64 position, bool force);

    juce::String formatPosition (juce::int64 position, juce::int64 length) const;
    /** "s.cc" or "m:ss.cc" at the time base's rate, hundredths truncated; empty before a rate is known. */
    juce::String formatTime (juce::int64 samples) const;

    //==============================================================================
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;

private:
    TrackPlayer** playerRef = nullptr;
    bool dragging = false;
    juce::Component::SafePointer<juce::Label> timeLabel;
    juce::int64 timeBaseRate = 0;
    juce::int64 timeBaseLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaySlider)
};
