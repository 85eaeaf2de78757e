/*
 * Describes a WAV to FLAC conversion in makeConversion, which FlacConvertorThread passes to its
 * worker base class together with the window title; convert launches that worker through
 * runConvertorWorker.
 */
#include "FlacConvertor.h"
#include "FlacLevelZeroFormat.h"

FormatConversion FlacConvertor::makeConversion (const juce::File& source, const juce::File& destination)
{
    // The depth has to stay 16: FlacLevelZeroFormat gives no writer for another one.
    return makeFormatConversion (source, destination, std::make_shared<juce::WavAudioFormat>(),
                                 std::make_shared<FlacLevelZeroFormat>(), 16, 0);
}

bool FlacConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath, AppModel* model)
{
    return runConvertorWorker<FlacConvertorThread> (sourcePath, destinationPath, model);
}

FlacConvertorThread::FlacConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                                          AppModel* model)
    : FormatConvertorThread (translatedTitle ("Converting to flac...", model),
                             FlacConvertor::makeConversion (juce::File (sourcePath), juce::File (destinationPath)))
{
}
