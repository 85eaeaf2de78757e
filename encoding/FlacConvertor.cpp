#include "FlacConvertor.h"

FormatConversion FlacConvertor::makeConversion (const juce::File& source, const juce::File& destination)
{
    FormatConversion conversion;
    conversion.source = source;
    conversion.destination = destination;
    conversion.sourceFormat = std::make_shared<juce::WavAudioFormat>();
    conversion.destinationFormat = std::make_shared<juce::FlacAudioFormat>();
    conversion.bitsPerSample = 16;
    conversion.qualityOptionIndex = 0;
    return conversion;
}

bool FlacConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath, AppModel* model)
{
    FlacConvertorThread worker (sourcePath, destinationPath, model);
    worker.runThread (juce::Thread::Priority::normal);
    return worker.getResult();
}

FlacConvertorThread::FlacConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                                          AppModel* model)
    : FormatConvertorThread (translatedTitle ("Converting to flac...", model),
                             FlacConvertor::makeConversion (juce::File (sourcePath), juce::File (destinationPath)))
{
}
