#pragma once

#include "base/WorkRunner.h"

/** The program's WorkRunner: the work runs on a juce::ThreadWithProgressWindow at normal priority (the old priority
    5) while the message thread stays in the window's modal loop; the window has the given title and bar, a
    "Cancel" button, which asks the work to stop and waits until it has. The answer is the work's result, not
    whether Cancel was pressed. */
class ProgressWindowRunner : public WorkRunner
{
public:
    bool run (const WorkWindow& window, const std::function<bool (WorkProgress&)>& work) override;
};

/** The program's runner, for callers that have no other. */
WorkRunner& progressWindowRunner();
