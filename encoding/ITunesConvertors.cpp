#include "encoding/ITunesConvertors.h"

#include "encoding/ConvertorWorker.h"
#include "encoding/ITunesBridge.h"
#include "encoding/ITunesNotFound.h"

bool runITunesConversion (const juce::String& source, juce::String& destination, const ConversionSettings& settings,
                          std::function<bool()> shouldStop)
{
    const bool initialised = ITunesBridge::initialiseThread();
    bool succeeded = false;
    {
        ITunesBridge bridge;
        bridge.setStopCheck (shouldStop);
        ITunesBridge::hideITunesWindow();

        auto stopRequested = [&] { return bridge.wasStopped() || (shouldStop && shouldStop()); };

        if (bridge.selectEncoder (settings.outputFormat) == 0)
        {
            ITunesBridge::hideITunesWindow();
            if (bridge.convertFile (source, destination) == 0)
            {
                ITunesBridge::hideITunesWindow();

                if (stopRequested())
                {
                    // Cancelled after the library finished: the run ends as a failure without a result file.
                    juce::File (destination).deleteFile();
                }
                else
                {
                    const auto finalPath = ITunesBridge::moveConvertedTrack (destination, settings);
                    if (finalPath.isNotEmpty())
                    {
                        destination = finalPath;
                        succeeded = true;
                    }
                }
            }
        }

        bridge.restoreEncoder();

        if (succeeded)
        {
            ITunesBridge::hideITunesWindow();
            // A failure to add or tag leaves the converted file in place: the run still succeeded.
            if (settings.outputFormat != OutputFormat::wav)
                bridge.addFileAndTag (destination, settings);
            ITunesBridge::hideITunesWindow();
        }
    }

    if (initialised)
        ITunesBridge::uninitialiseThread();
    return succeeded;
}

bool checkMediaLibraryInstalled (const TextTranslator& translate)
{
    if (ITunesBridge::isAvailable())
        return true;
    showITunesNotFound (translate);
    return false;
}

//==============================================================================
ITunesConvertorThread::ITunesConvertorThread (const juce::String& title, bool hasProgressBar,
                                              const juce::String& statusText, const juce::String& s,
                                              const juce::String& d, const ConversionSettings& settingsToUse)
    : juce::ThreadWithProgressWindow (settingsToUse.translate (title), hasProgressBar, true, -1, "Cancel"), source (s),
      destination (d), settings (settingsToUse), status (statusText)
{
}

void ITunesConvertorThread::run()
{
    if (status.isNotEmpty())
        setStatusMessage (status);

    succeeded = runITunesConversion (source, destination, settings, [this] { return threadShouldExit(); });
}

//==============================================================================
AacConvertorThread::AacConvertorThread (const juce::String& s, const juce::String& d,
                                        const ConversionSettings& settingsToUse)
    : ITunesConvertorThread ("Converting to AAC...", true, {}, s, d, settingsToUse)
{
}

AppleLosslessConvertorThread::AppleLosslessConvertorThread (const juce::String& s, const juce::String& d,
                                                            const ConversionSettings& settingsToUse)
    : ITunesConvertorThread ("Converting to Apple Lossless...", true, {}, s, d, settingsToUse)
{
}

Mp3ConvertorThread::Mp3ConvertorThread (const juce::String& s, const juce::String& d,
                                        const ConversionSettings& settingsToUse)
    : ITunesConvertorThread ("Converting to mp3...", false,
                             TRANS ("Converting ") + conversionStatusLine (juce::File (s)), s, d, settingsToUse)
{
}

bool AacConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath,
                            const ConversionSettings& settings)
{
    return runConvertorWorker<AacConvertorThread> (sourcePath, destinationPath, settings);
}

bool AppleLosslessConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath,
                                      const ConversionSettings& settings)
{
    return runConvertorWorker<AppleLosslessConvertorThread> (sourcePath, destinationPath, settings);
}

bool Mp3Convertor::convert (const juce::String& sourcePath, const juce::String& destinationPath,
                            const ConversionSettings& settings)
{
    return runConvertorWorker<Mp3ConvertorThread> (sourcePath, destinationPath, settings);
}
