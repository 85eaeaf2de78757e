#pragma once

#include <JuceHeader.h>
#include <functional>

#include "base/WorkProgress.h"

/** How a long piece of work shows while it runs: the title of its window and whether it has a progress bar.
    Cancel asks the work to stop, and the window waits until it has. */
struct WorkWindow
{
    juce::String title;
    bool progressBar = true;
};

/** Runs a long piece of work to its end and returns what the work returned. The program's form runs it on a thread
    of its own under a modal progress window (progressWindowRunner()); tests run it without a window. The work
    reports through the WorkProgress it is given and looks at its stop request once per block. */
class WorkRunner
{
public:
    virtual ~WorkRunner() = default;

    virtual bool run (const WorkWindow& window, const std::function<bool (WorkProgress&)>& work) = 0;
};
