#include "WavDecode.h"
#include "WavConvertor.h"
#include "app/AppModel.h"

bool decodeToWav (AppModel& model, const juce::String& sourcePath, const juce::String& wavPath)
{
    WavConvertor convertor;

    // A conversion that reports success but left nothing at the destination is no decode.
    return convertor.convert (sourcePath, wavPath, &model) && juce::File (wavPath).existsAsFile();
}
