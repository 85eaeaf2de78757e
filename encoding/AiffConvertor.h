#pragma once

#include "Convertor.h"
#include "ConvertorWorker.h"

/** Encodes a WAV file into a 16-bit stereo AIFF file at the source's sample rate. */
class AiffConvertor : public Convertor
{
public:
    bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                  const ConversionSettings& settings) override;

    /** The conversion the worker runs. */
    static FormatConversion makeConversion (const juce::File& source, const juce::File& destination);
};

/** The progress-window worker of AiffConvertor. */
class AiffConvertorThread : public FormatConvertorThread
{
public:
    AiffConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                         const ConversionSettings& settings);
};
