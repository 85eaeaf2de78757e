#include "ui/widgets/ThumbnailComponent.h"

ThumbnailComponent::ThumbnailComponent() = default;

ThumbnailComponent::ThumbnailComponent (CoverImageLoader::Reader reader) : loader (std::move (reader)) {}

ThumbnailComponent::~ThumbnailComponent()
{
    stopTimer();
}

void ThumbnailComponent::selectedFileChanged (const juce::File& file)
{
    // Paths that differ only in letter case name different files here.
    if (file.getFullPathName() == currentFile.getFullPathName())
        return;

    currentFile = file;
    loader.cancel(); // an earlier file still being read never shows
    startTimer (loadDelayMs);
}

void ThumbnailComponent::timerCallback()
{
    stopTimer();
    thumbnail = {};
    repaint();

    // Read at the size it is drawn at, in the display's own pixels.
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (this);
    loader.load (currentFile, juce::roundToInt (getWidth() * scale), juce::roundToInt (getHeight() * scale),
                 [this] (const juce::Image& image)
                 {
                     thumbnail = image;
                     repaint();
                 });
}

void ThumbnailComponent::paint (juce::Graphics& g)
{
    if (thumbnail.isValid())
        g.drawImageWithin (thumbnail, 0, 0, getWidth(), getHeight(),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
}
