#pragma once

#include "Convertor.h"
#include "ConvertorWorker.h"

/** Encodes a WAV file into a stereo Ogg Vorbis file at the source's sample rate: variable bit rate at quality 0.5,
    with the program's name as the ENCODER comment. */
class OggConvertor : public Convertor
{
public:
    bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                  const ConversionSettings& settings) override;

    /** The conversion the worker runs. */
    static FormatConversion makeConversion (const juce::File& source, const juce::File& destination);
};

/** The progress-window worker of OggConvertor. */
class OggConvertorThread : public FormatConvertorThread
{
public:
    OggConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                        const ConversionSettings& settings);
};
