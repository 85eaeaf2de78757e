#pragma once

#include "ui/widgets/CoverImageLoader.h"

/** Shows a cover image file scaled down into its bounds. A new file is loaded 100 ms after the last change, so
    that quick successive changes load only the last one, and read off the message thread, scaled to the
    component's size, so that a large image never holds up the window; a file that cannot be loaded as an image
    leaves the component empty. */
class ThumbnailComponent : public juce::FilePreviewComponent, private juce::Timer
{
public:
    ThumbnailComponent();
    /** Reads its files with the given reader instead of CoverImage::load. */
    explicit ThumbnailComponent (CoverImageLoader::Reader reader);
    ~ThumbnailComponent() override;

    /** Takes the file to show; the same file again (exactly the same path) changes nothing. */
    void selectedFileChanged (const juce::File& file) override;
    void paint (juce::Graphics& g) override;

    const juce::File& getCurrentFile() const { return currentFile; }
    /** The loaded image; invalid while nothing is loaded. */
    const juce::Image& getImage() const { return thumbnail; }
    /** True between a change of file and the moment its image (or none) is shown. */
    bool isLoadPending() const { return isTimerRunning() || loader.isLoading(); }

    static constexpr int loadDelayMs = 100;

private:
    void timerCallback() override;

    juce::File currentFile;
    juce::Image thumbnail;
    CoverImageLoader loader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailComponent)
};
