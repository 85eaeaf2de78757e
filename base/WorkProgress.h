#pragma once

#include <JuceHeader.h>

/** What a long piece of work (a conversion, a filter run, a split, a merge...) reports to and asks of whoever runs
    it: its progress from 0 to 1, a status line, and whether it should stop. The work looks at shouldStop() once
    per block. This form reports nowhere and never stops; progress windows and tests use their own. */
class WorkProgress
{
public:
    virtual ~WorkProgress() = default;

    virtual void setProgress (double) {}
    virtual void setStatus (const juce::String&) {}
    virtual bool shouldStop() { return false; }
};

/** How long a progress window waits for its work after Cancel: until the work has stopped by itself. Every work
    looks at its stop request at least every ~100 ms of work, so the wait is short; the thread is never killed
    (JUCE kills a thread that outlives a finite wait, with its files still open and its locks held). */
constexpr int cancelWaitUntilWorkStops = -1;

/** Connects a piece of work to a juce::ThreadWithProgressWindow: its bar, its status line and its thread's exit
    request, which Cancel raises. */
class WindowWorkProgress : public WorkProgress
{
public:
    explicit WindowWorkProgress (juce::ThreadWithProgressWindow& w) : window (w) {}

    void setProgress (double p) override { window.setProgress (p); }
    void setStatus (const juce::String& s) override { window.setStatusMessage (s); }
    bool shouldStop() override { return window.threadShouldExit(); }

private:
    juce::ThreadWithProgressWindow& window;
};
