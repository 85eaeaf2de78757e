#pragma once

#include <JuceHeader.h>

class CaptureController;

//==============================================================================
/** The progress window of a quit while the recording writer still writes track files: it waits until everything
    handed to the writer is on disk. Its button lets the user quit anyway; the files then keep what reached the
    disk. runThread() is true when the files were finished. */
class FinishRecordingWindow : public juce::ThreadWithProgressWindow
{
public:
    FinishRecordingWindow (CaptureController& controller, const juce::String& title, const juce::String& text,
                           const juce::String& quitAnywayButton);
    ~FinishRecordingWindow() override;

    void run() override;

private:
    CaptureController& controller;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FinishRecordingWindow)
};
