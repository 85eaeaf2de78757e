#pragma once

#include "Convertor.h"
#include "ConvertorWorker.h"

/** Produces a 16-bit stereo WAV file. Ogg Vorbis, FLAC and AIFF sources are decoded here; every other source (in
    practice MP3 and M4A) is converted by the media library with the encoder of the settings' output format (WAV
    for a decode, see ConversionSettings::forDecode). */
class WavConvertor : public Convertor
{
public:
    bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                  const ConversionSettings& settings) override;

    /** The reader format for a source decoded here (".ogg", ".flac", ".aif", ".aiff" in any case), or nullptr
        for a source that goes to the media library. */
    static std::shared_ptr<juce::AudioFormat> localDecoderFor (const juce::String& sourcePath);

    /** The local decode that the worker runs. */
    static FormatConversion makeConversion (const juce::File& source, const juce::File& destination);
};

/** The progress-window worker of WavConvertor. A local decode stops on Cancel; the media library's conversion
    runs to its end, so that worker's window waits for it without limit. */
class WavConvertorThread : public juce::ThreadWithProgressWindow
{
public:
    WavConvertorThread (const juce::String& sourcePath, const juce::String& destinationPath,
                        const ConversionSettings& settings);

    void run() override;

    bool getResult() const noexcept { return result; }

private:
    bool sendToMediaLibrary();

    juce::String sourcePath, destinationPath;
    ConversionSettings settings;
    std::atomic<bool> result { false };
};
