#pragma once

#include <JuceHeader.h>
#include <functional>

#include "base/WorkProgress.h"

/** How a long piece of work shows while it runs: the title of its window, whether the window has a progress bar,
    and how long Cancel waits for the work to stop (-1: the work runs to its end and the window waits for it). */
struct WorkWindow
{
    juce::String title;
    bool progressBar = true;
    int cancelWaitMs = 10000;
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
