#pragma once

#include "encoding/Convertor.h"

#include <functional>

/** One whole conversion through the media library, as the three converters' workers run it: switch to the
    encoder of the settings' output format, convert source into destination, give the result its final name (destination then
    holds it), put the previous encoder back and, for every code but WAV, add the file to the library with the
    album data and the covers. The calling thread's automation initialisation is raised and lowered here.

    shouldStop is asked while the library converts: when it answers true the conversion is stopped, the previous
    encoder put back, no error box is shown any more, and the result is false (a file already moved to
    destination is removed). */
bool runITunesConversion (const juce::String& source, juce::String& destination, const ConversionSettings& settings,
                          std::function<bool()> shouldStop = {});

/** True when the media library can be used; otherwise shows the "not found" notice (once, before a run of
    conversions) and gives false. */
bool checkMediaLibraryInstalled (const TextTranslator& translate);

//==============================================================================
/** The progress-window shell of the three workers: it runs runITunesConversion on its thread with the settings
    it was built with. Cancel stops the library's conversion; the window waits for the run to end
    (it is never killed while it holds the library's objects). */
class ITunesConvertorThread : public juce::ThreadWithProgressWindow
{
public:
    ITunesConvertorThread (const juce::String& title, bool hasProgressBar, const juce::String& status,
                           const juce::String& source, const juce::String& destination,
                           const ConversionSettings& settings);
    ~ITunesConvertorThread() override = default;

    void run() override;
    bool getResult() const { return succeeded; }
    /** The final path of the converted file (the destination passed in until the run moved it). */
    juce::String getDestination() const { return destination; }

private:
    juce::String source, destination;
    ConversionSettings settings;
    bool succeeded = true;
    juce::String status;
};

//==============================================================================
/** AAC through the media library (output code 2). */
class AacConvertor : public Convertor
{
public:
    bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                  const ConversionSettings& settings) override;
};

class AacConvertorThread : public ITunesConvertorThread
{
public:
    AacConvertorThread (const juce::String& source, const juce::String& destination,
                        const ConversionSettings& settings);
};

/** Apple Lossless through the media library (output code 3). */
class AppleLosslessConvertor : public Convertor
{
public:
    bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                  const ConversionSettings& settings) override;
};

class AppleLosslessConvertorThread : public ITunesConvertorThread
{
public:
    AppleLosslessConvertorThread (const juce::String& source, const juce::String& destination,
                                  const ConversionSettings& settings);
};

/** MP3 through the media library (output code 7). */
class Mp3Convertor : public Convertor
{
public:
    bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                  const ConversionSettings& settings) override;
};

class Mp3ConvertorThread : public ITunesConvertorThread
{
public:
    Mp3ConvertorThread (const juce::String& source, const juce::String& destination,
                        const ConversionSettings& settings);
};
