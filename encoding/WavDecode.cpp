#include "WavDecode.h"
#include "app/AppModel.h"

bool decodeToWav (AppModel&, const juce::String&, const juce::String&)
{
    // Completed with the media-library converter.
    return false;
}
