#include "base/FileCopyWindow.h"
#include "base/FileRules.h"
#include "base/WorkProgress.h"

//==============================================================================
FileCopyWindow::FileCopyWindow (const juce::File& sourceFile, const juce::File& targetFile, bool shouldMove)
    : juce::ThreadWithProgressWindow (TRANS ("Copying..."), false, true, cancelWaitUntilWorkStops, "Cancel"),
      source (sourceFile), target (targetFile), move (shouldMove)
{
}

FileCopyWindow::~FileCopyWindow() = default;

void FileCopyWindow::run()
{
    setStatusMessage (TRANS ("Copying current track..."));
    result = copyOrMoveFile (source, target, move, [this] { return threadShouldExit(); });
}
