#include "ui/widgets/ThumbnailComponent.h"
#include "ui/widgets/CoverImage.h"

ThumbnailComponent::ThumbnailComponent() = default;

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
    startTimer (loadDelayMs);
}

void ThumbnailComponent::timerCallback()
{
    stopTimer();
    thumbnail = {};
    repaint();

    thumbnail = CoverImage::load (currentFile);
    if (thumbnail.isValid())
        repaint();
}

void ThumbnailComponent::paint (juce::Graphics& g)
{
    if (thumbnail.isValid())
        g.drawImageWithin (thumbnail, 0, 0, getWidth(), getHeight(),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
}
