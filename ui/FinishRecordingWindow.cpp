#include "ui/FinishRecordingWindow.h"
#include "capture/CaptureController.h"

FinishRecordingWindow::FinishRecordingWindow (CaptureController& c, const juce::String& title,
                                              const juce::String& statusText, const juce::String& quitAnywayButton)
    : juce::ThreadWithProgressWindow (title, true, true, 1000, quitAnywayButton), controller (c), text (statusText)
{
}

FinishRecordingWindow::~FinishRecordingWindow() = default;

void FinishRecordingWindow::run()
{
    setStatusMessage (text);
    setProgress (-1.0); // no end can be told: the disk decides

    // Looks at the button between short waits: the writer itself may be stuck in a write that never returns.
    while (! threadShouldExit())
        if (controller.waitUntilWritten (50))
            return;
}
