#pragma once

#include <JuceHeader.h>
#include <functional>
#include <vector>

#include "base/WorkRunner.h"

namespace testing_support
{
    /** The test form of WorkRunner: runs each piece of work at once on the calling thread, without a window, and
        notes the window the work would have had and the status lines it showed. stopWhen, when set, answers the
        work's stop requests (as Cancel would). */
    struct RecordingRunner : public WorkRunner
    {
        bool run (const WorkWindow& window, const std::function<bool (WorkProgress&)>& work) override
        {
            windows.push_back (window);
            Progress progress (*this);
            return work (progress);
        }

        juce::StringArray titles() const
        {
            juce::StringArray result;
            for (const auto& w : windows)
                result.add (w.title);
            return result;
        }

        std::vector<WorkWindow> windows;
        juce::StringArray statuses;
        std::function<bool()> stopWhen;

    private:
        struct Progress : public WorkProgress
        {
            explicit Progress (RecordingRunner& r) : runner (r) {}

            void setStatus (const juce::String& text) override { runner.statuses.add (text); }
            bool shouldStop() override { return runner.stopWhen != nullptr && runner.stopWhen(); }

            RecordingRunner& runner;
        };
    };
}
