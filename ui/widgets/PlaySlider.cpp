#include "ui/widgets/PlaySlider.h"

#include "capture/TrackPlayer.h"
#include "base/TimeText.h"

PlaySlider::PlaySlider (const juce::String& sliderName) : juce::Slider (sliderName)
{
    auto* label = new juce::Label ("time", {});
    label->setJustificationType (juce::Justification::centred);
    label->setWantsKeyboardFocus (false);
    // Lying over the slider, the label lets every click through to it.
    label->setInterceptsMouseClicks (false, false);
    // A safe pointer turns null when the label is deleted elsewhere, which the destructor and the
    // text methods rely on.
    timeLabel = label;
}

PlaySlider::~PlaySlider()
{
    // The owner may already have deleted the label with its children.
    delete timeLabel.getComponent();
}

void PlaySlider::setTimeBase (double sampleRate, double lengthInSamples)
{
    timeBaseRate = (juce::int64) sampleRate;
    timeBaseLength = (juce::int64) lengthInSamples;
}

void PlaySlider::setTimeText (const juce::String& text, bool force)
{
    if (timeLabel != nullptr && (force || ! dragging))
        timeLabel->setText (text, juce::dontSendNotification);
}

juce::String PlaySlider::getTimeText() const
{
    return timeLabel != nullptr ? timeLabel->getText() : juce::String();
}

void PlaySlider::showPosition (juce::int64 position, bool force)
{
    setTimeText (formatPosition (position, timeBaseLength), force);
}

juce::String PlaySlider::formatPosition (juce::int64 position, juce::int64 length) const
{
    return formatTime (position) + " / " + formatTime (length);
}

juce::String PlaySlider::formatTime (juce::int64 samples) const
{
    return formatSampleTime (samples, (double) timeBaseRate);
}

//==============================================================================
void PlaySlider::startedDragging()
{
    dragging = true;
}

void PlaySlider::stoppedDragging()
{
    // Both levels are checked: no address may have been set, or the owner may have no player at
    // present.
    if (playerRef != nullptr && *playerRef != nullptr)
        (*playerRef)->setPlayPosition (getValue());

    dragging = false;
}

void PlaySlider::valueChanged()
{
    // Forced, because during a drag the label would otherwise ignore the new position.
    showPosition ((juce::int64) getValue(), true);
}
