#pragma once

#include <JuceHeader.h>

#include "FilterRun.h"

/** The progress window of a filter run: runs the FilterRun on its thread and shows its progress. */
class FiltersProgressThread : public juce::ThreadWithProgressWindow
{
public:
    explicit FiltersProgressThread (FilterRun& work);

    void run() override;

    /** The run's outcome; cancelled until the run has returned. */
    FilterRun::Result result = FilterRun::Result::cancelled;

private:
    FilterRun& work;

    JUCE_DECLARE_NON_COPYABLE (FiltersProgressThread)
};
