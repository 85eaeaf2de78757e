#include "Mp3LameConvertor.h"
#include "app/AppModel.h"

bool Mp3LameConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath, AppModel* model)
{
    if (model == nullptr)
        return false;

    Mp3LameConvertorThread worker (sourcePath, destinationPath, *model);

    // A conversion that cannot start fails at once, without a window.
    if (! worker.isReady())
        return false;

    worker.runThread (juce::Thread::Priority::normal);
    return worker.getResult();
}

Mp3LameConvertorThread::Mp3LameConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                                                AppModel& model)
    : juce::ThreadWithProgressWindow (translatedTitle ("Converting to mp3...", &model), true, true, 10000, "Cancel"),
      core (juce::File (sourcePath), juce::File (destinationPath), LameSettings::fromModel (model))
{
    ready = core.prepare();
}

void Mp3LameConvertorThread::run()
{
    WindowWorkProgress windowProgress (*this);
    result = core.run (windowProgress);
}
