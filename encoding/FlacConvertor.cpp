#include "FlacConvertor.h"
#include "FlacLevelZeroFormat.h"

FormatConversion FlacConvertor::makeConversion (const juce::File& source, const juce::File& destination)
{
    // The depth has to stay 16: FlacLevelZeroFormat gives no writer for another one.
    return makeFormatConversion (source, destination, std::make_shared<juce::WavAudioFormat>(),
                                 std::make_shared<FlacLevelZeroFormat>(), 16, 0);
}

bool FlacConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath,
                             const ConversionSettings& settings)
{
    return runConvertorWorker<FlacConvertorThread> (sourcePath, destinationPath, settings);
}

FlacConvertorThread::FlacConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                                          const ConversionSettings& settings)
    : FormatConvertorThread (settings.translate ("Converting to flac..."),
                             FlacConvertor::makeConversion (juce::File (sourcePath), juce::File (destinationPath)))
{
}
