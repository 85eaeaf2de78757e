#include "OggConvertor.h"

FormatConversion OggConvertor::makeConversion (const juce::File& source, const juce::File& destination)
{
    // Quality option 5 is quality 0.5; the bit depth is ignored by the Vorbis writer.
    auto conversion = makeFormatConversion (source, destination, std::make_shared<juce::WavAudioFormat>(),
                                            std::make_shared<juce::OggVorbisAudioFormat>(), 32, 5);
    // Added to the metadata of the finished record, which must happen before the record is handed
    // to the worker.
    conversion.metadata.set (juce::OggVorbisAudioFormat::encoderName, JUCE_APPLICATION_NAME_STRING);
    return conversion;
}

bool OggConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath,
                            const ConversionSettings& settings)
{
    return runConvertorWorker<OggConvertorThread> (sourcePath, destinationPath, settings);
}

OggConvertorThread::OggConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                                        const ConversionSettings& settings)
    : FormatConvertorThread (settings.translate ("Converting to ogg..."),
                             OggConvertor::makeConversion (juce::File (sourcePath), juce::File (destinationPath)))
{
}
