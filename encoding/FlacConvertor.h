#pragma once

#include "Convertor.h"
#include "ConvertorWorker.h"

/** Encodes a WAV file into a 16-bit stereo FLAC file (compression level 0) at the source's sample rate. */
class FlacConvertor : public Convertor
{
public:
    bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                  const ConversionSettings& settings) override;

    /** The conversion the worker runs. */
    static FormatConversion makeConversion (const juce::File& source, const juce::File& destination);
};

/** The progress-window worker of FlacConvertor. */
class FlacConvertorThread : public FormatConvertorThread
{
public:
    FlacConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                         const ConversionSettings& settings);
};
