#pragma once

#include <JuceHeader.h>

#include "base/ProgressWindowRunner.h"
#include "encoding/ConversionSettings.h"

/** The one decode of a track to WAV: Ogg Vorbis, FLAC and AIFF files are decoded here, every other file (MP3, M4A)
    by the media library, into exactly the WAV path given, under its plain name. The settings give the translation
    of the window's title; whatever they say of the output, the decode asks for WAV (ConversionSettings::forDecode).
    It runs through the runner, the program's progress windows unless another is given. Returns true when the WAV
    file was written. */
bool decodeToWav (const ConversionSettings& settings, const juce::String& sourcePath, const juce::String& wavPath,
                  WorkRunner& runner = progressWindowRunner());
