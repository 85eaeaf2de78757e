#pragma once

#include <JuceHeader.h>
#include <map>
#include <mutex>

/** Why each file, by path, last failed (to be read, to be written), for the message that names the file. A work
    thread notes it; the message thread reads it once the work has ended. An empty reason clears the entry. */
class FailureRecord
{
public:
    void note (const juce::String& path, const juce::String& reason)
    {
        const std::lock_guard<std::mutex> hold (lock);

        if (reason.isEmpty())
            reasons.erase (path);
        else
            reasons[path] = reason;
    }

    juce::String reasonFor (const juce::String& path) const
    {
        const std::lock_guard<std::mutex> hold (lock);
        const auto found = reasons.find (path);
        return found != reasons.end() ? found->second : juce::String();
    }

private:
    mutable std::mutex lock;
    std::map<juce::String, juce::String> reasons;
};
