#pragma once

#include <JuceHeader.h>

#include "encoding/ConversionSettings.h"

/** Turns a source audio file into a destination file. Each implementation runs a worker with a progress window
    modally and returns the worker's result. */
class Convertor
{
public:
    virtual ~Convertor() = default;

    virtual bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                          const ConversionSettings& settings) = 0;
};
