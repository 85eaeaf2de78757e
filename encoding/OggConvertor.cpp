#include "OggConvertor.h"

FormatConversion OggConvertor::makeConversion (const juce::File& source, const juce::File& destination)
{
    FormatConversion conversion;
    conversion.source = source;
    conversion.destination = destination;
    conversion.sourceFormat = std::make_shared<juce::WavAudioFormat>();
    conversion.destinationFormat = std::make_shared<juce::OggVorbisAudioFormat>();
    conversion.bitsPerSample = 32; // ignored by the Vorbis writer
    conversion.qualityOptionIndex = 5; // quality 0.5
    conversion.metadata.set (juce::OggVorbisAudioFormat::encoderName, JUCE_APPLICATION_NAME_STRING);
    return conversion;
}

bool OggConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath, AppModel* model)
{
    OggConvertorThread worker (sourcePath, destinationPath, model);
    worker.runThread (juce::Thread::Priority::normal);
    return worker.getResult();
}

OggConvertorThread::OggConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                                        AppModel* model)
    : FormatConvertorThread (translatedTitle ("Converting to ogg...", model),
                             OggConvertor::makeConversion (juce::File (sourcePath), juce::File (destinationPath)))
{
}
