#pragma once

#include "ui/widgets/CoverImage.h"
#include <atomic>

/** Reads cover images off the message thread: a request reads the file on the loader's own thread, scaled down to
    fit the given size, and hands the image to its callback on the message thread (an invalid image when the file
    is no readable image). A new request supersedes the one before, whose reading stops at its next row and whose
    callback is never called; a destroyed loader calls nothing. */
class CoverImageLoader
{
public:
    /** What reads a file: CoverImage::load unless a test gives another. */
    using Reader = std::function<juce::Image (const juce::File& file, int maxWidth, int maxHeight,
                                              const CoverImage::StopCheck& shouldStop)>;

    CoverImageLoader();
    explicit CoverImageLoader (Reader reader);
    /** Stops a reading in progress at its next row and waits for it. */
    ~CoverImageLoader();

    /** Starts reading the file, scaled to fit maxWidth x maxHeight (0 for no limit); onLoaded gets the image on
        the message thread unless another request or cancel comes first. Message thread only. */
    void load (const juce::File& file, int maxWidth, int maxHeight, std::function<void (const juce::Image&)> onLoaded);
    /** Drops the request in progress: its callback is never called. */
    void cancel();
    /** True from a request until its image is handed over or the request is dropped. */
    bool isLoading() const { return loading; }

private:
    Reader reader;
    /** Counts the requests (and cancels); a reading whose number is no longer the latest is dropped. */
    std::atomic<int> latestRequest { 0 };
    bool loading = false;
    juce::ThreadPool pool { 1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (CoverImageLoader)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoverImageLoader)
};
