#include "AiffConvertor.h"

FormatConversion AiffConvertor::makeConversion (const juce::File& source, const juce::File& destination)
{
    return makeFormatConversion (source, destination, std::make_shared<juce::WavAudioFormat>(),
                                 std::make_shared<juce::AiffAudioFormat>(), 16, 0);
}

bool AiffConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath,
                             const ConversionSettings& settings)
{
    return runConvertorWorker<AiffConvertorThread> (sourcePath, destinationPath, settings);
}

AiffConvertorThread::AiffConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                                          const ConversionSettings& settings)
    : FormatConvertorThread (settings.translate ("Converting to aiff..."),
                             AiffConvertor::makeConversion (juce::File (sourcePath), juce::File (destinationPath)))
{
}
