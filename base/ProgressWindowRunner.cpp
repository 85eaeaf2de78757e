#include "base/ProgressWindowRunner.h"

namespace
{
    /** The window's thread: it only connects the work to the window. */
    class WorkThread : public juce::ThreadWithProgressWindow
    {
    public:
        WorkThread (const WorkWindow& window, const std::function<bool (WorkProgress&)>& workToRun)
            : juce::ThreadWithProgressWindow (window.title, window.progressBar, true, cancelWaitUntilWorkStops,
                                              "Cancel"),
              work (workToRun)
        {
        }

        void run() override
        {
            WindowWorkProgress windowProgress (*this);
            result = work (windowProgress);
        }

        const std::function<bool (WorkProgress&)>& work;
        std::atomic<bool> result { false };
    };
}

bool ProgressWindowRunner::run (const WorkWindow& window, const std::function<bool (WorkProgress&)>& work)
{
    WorkThread thread (window, work);
    thread.runThread (juce::Thread::Priority::normal);
    return thread.result;
}

WorkRunner& progressWindowRunner()
{
    static ProgressWindowRunner runner; // holds nothing: one serves every caller
    return runner;
}
