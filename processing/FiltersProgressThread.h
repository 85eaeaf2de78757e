#pragma once

#include <JuceHeader.h>

#include "FilterRun.h"

/** The progress window of a filter run: runs the FilterRun on its thread and shows its progress. */
class FiltersProgressThread : public juce::ThreadWithProgressWindow, private FilterRun::Progress
{
public:
    explicit FiltersProgressThread (FilterRun& work);

    void run() override;

    /** The run's outcome; cancelled until the run has returned. */
    FilterRun::Result result = FilterRun::Result::cancelled;

private:
    void setProgress (double fraction) override { ThreadWithProgressWindow::setProgress (fraction); }
    void setStatus (const juce::String& text) override { setStatusMessage (text); }
    bool shouldStop() override { return threadShouldExit(); }

    FilterRun& work;

    JUCE_DECLARE_NON_COPYABLE (FiltersProgressThread)
};
