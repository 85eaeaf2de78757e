#pragma once

#include "Convertor.h"

/** Encodes a WAV file into an MP3 file through the LAME library with the user's MP3 choices (the settings'
    LameSettings: the "lame", "lame_vbr" and "lame_quality" settings). The library is loaded and the encoder stream
    opened on the caller's thread; a conversion that cannot start fails at once, without a window. The encoding
    itself runs through the runner and stops on Cancel (see Mp3LameConvertorCore). */
class Mp3LameConvertor : public Convertor
{
public:
    bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                  const ConversionSettings& settings, WorkRunner& runner, juce::String* resultPath = nullptr) override;
};
