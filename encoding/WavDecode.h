#pragma once

#include <JuceHeader.h>

class AppModel;

/** Decodes an MP3 or M4A file to a WAV file at the given path (through the media-library converter). The caller
    has set the model's output format to WAV and its decoding flag. Returns true when the WAV file was written. */
bool decodeToWav (AppModel& model, const juce::String& sourcePath, const juce::String& wavPath);
