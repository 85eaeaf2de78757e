#include "Mp3LameConvertor.h"

bool Mp3LameConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath,
                                const ConversionSettings& settings)
{
    Mp3LameConvertorThread worker (sourcePath, destinationPath, settings);

    // A conversion that cannot start fails at once, without a window.
    if (! worker.isReady())
        return false;

    worker.runThread (juce::Thread::Priority::normal);
    return worker.getResult();
}

Mp3LameConvertorThread::Mp3LameConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                                                const ConversionSettings& settings)
    : juce::ThreadWithProgressWindow (settings.translate ("Converting to mp3..."), true, true, 10000, "Cancel"),
      core (juce::File (sourcePath), juce::File (destinationPath), settings.lame)
{
    ready = core.prepare();
}

void Mp3LameConvertorThread::run()
{
    WindowWorkProgress windowProgress (*this);
    result = core.run (windowProgress);
}
