#include "WavDecode.h"
#include "FormatConvertor.h"

bool decodeToWav (const ConversionSettings& settings, const juce::String& sourcePath, const juce::String& wavPath,
                  WorkRunner& runner)
{
    const juce::File wav (wavPath);

    // A conversion that reports success but left nothing at the destination is no decode.
    return FormatConvertor (OutputFormat::wav).convert (sourcePath, wavPath, settings.forDecode(), runner)
           && wav.existsAsFile() && wav.getSize() > 0;
}
