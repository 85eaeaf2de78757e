#include "FiltersProgressThread.h"

FiltersProgressThread::FiltersProgressThread (FilterRun& workToRun)
    : juce::ThreadWithProgressWindow ("Applying filters...", true, true, 10000, "Cancel"), work (workToRun)
{
}

void FiltersProgressThread::run()
{
    done = false;
    result = work.run (*this);
    done = result == FilterRun::Result::completed;
}
