#pragma once

#include "Convertor.h"
#include "Mp3LameConvertorCore.h"

/** Encodes a WAV file into an MP3 file through the LAME library with the user's MP3 choices (the settings'
    LameSettings: the "lame", "lame_vbr" and "lame_quality" settings). */
class Mp3LameConvertor : public Convertor
{
public:
    bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                  const ConversionSettings& settings) override;
};

/** The progress-window worker of Mp3LameConvertor. Building it loads the library and opens the encoder stream
    (on the caller's thread); its thread encodes. */
class Mp3LameConvertorThread : public juce::ThreadWithProgressWindow
{
public:
    Mp3LameConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                            const ConversionSettings& settings);

    /** False when building failed: running the worker then has nothing to do. */
    bool isReady() const noexcept { return ready; }

    void run() override;

    bool getResult() const noexcept { return result; }

private:
    Mp3LameConvertorCore core;
    bool ready = false;
    std::atomic<bool> result { false };
};
