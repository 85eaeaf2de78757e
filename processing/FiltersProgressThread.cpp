#include "FiltersProgressThread.h"

FiltersProgressThread::FiltersProgressThread (FilterRun& workToRun)
    : juce::ThreadWithProgressWindow ("Applying filters...", true, true, cancelWaitUntilWorkStops, "Cancel"),
      work (workToRun)
{
}

void FiltersProgressThread::run()
{
    WindowWorkProgress windowProgress (*this);
    result = work.run (windowProgress);
}
