/*
 * Sets up the WAV to AIFF case of the shared format conversion and runs it in a modal
 * progress-window worker.
 */
#include "AiffConvertor.h"

FormatConversion AiffConvertor::makeConversion (const juce::File& source, const juce::File& destination)
{
    return makeFormatConversion (source, destination, std::make_shared<juce::WavAudioFormat>(),
                                 std::make_shared<juce::AiffAudioFormat>(), 16, 0);
}

bool AiffConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath, AppModel* model)
{
    return runConvertorWorker<AiffConvertorThread> (sourcePath, destinationPath, model);
}

// The conversion is complete once the worker is constructed, so its thread, started later by
// runThread, only has to run it.
AiffConvertorThread::AiffConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                                          AppModel* model)
    : FormatConvertorThread (translatedTitle ("Converting to aiff...", model),
                             AiffConvertor::makeConversion (juce::File (sourcePath), juce::File (destinationPath)))
{
}
