#include "AiffConvertor.h"

FormatConversion AiffConvertor::makeConversion (const juce::File& source, const juce::File& destination)
{
    FormatConversion conversion;
    conversion.source = source;
    conversion.destination = destination;
    conversion.sourceFormat = std::make_shared<juce::WavAudioFormat>();
    conversion.destinationFormat = std::make_shared<juce::AiffAudioFormat>();
    conversion.bitsPerSample = 16;
    conversion.qualityOptionIndex = 0;
    return conversion;
}

bool AiffConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath, AppModel* model)
{
    AiffConvertorThread worker (sourcePath, destinationPath, model);
    worker.runThread (juce::Thread::Priority::normal);
    return worker.getResult();
}

AiffConvertorThread::AiffConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                                          AppModel* model)
    : FormatConvertorThread (translatedTitle ("Converting to aiff...", model),
                             AiffConvertor::makeConversion (juce::File (sourcePath), juce::File (destinationPath)))
{
}
