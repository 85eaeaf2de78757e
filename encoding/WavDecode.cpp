#include "WavDecode.h"
#include "WavConvertor.h"

bool decodeToWav (const ConversionSettings& settings, const juce::String& sourcePath, const juce::String& wavPath)
{
    const juce::File wav (wavPath);

    // A conversion that reports success but left nothing at the destination is no decode.
    return WavConvertor().convert (sourcePath, wavPath, settings.forDecode()) && wav.existsAsFile()
           && wav.getSize() > 0;
}
