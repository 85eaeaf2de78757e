#include "encoding/ITunesConversion.h"

#include "base/CheckedAudioInput.h"
#include "encoding/ITunesBridge.h"
#include "encoding/ITunesNotFound.h"

bool runITunesConversion (const juce::String& source, juce::String& destination, const ConversionSettings& settings,
                          WorkProgress& progress)
{
    if (! CheckedAudioInput::isRegularFile (juce::File (source)))
        return false;

    const bool initialised = ITunesBridge::initialiseThread();
    bool succeeded = false;
    {
        ITunesBridge bridge;
        bridge.setStopCheck ([&progress] { return progress.shouldStop(); });

        auto stopRequested = [&] { return bridge.wasStopped() || progress.shouldStop(); };

        if (bridge.selectEncoder (settings.outputFormat) == 0)
        {
            if (bridge.convertFile (source, destination) == 0)
            {
                if (stopRequested())
                {
                    // Cancelled after the library finished: the run ends as a failure without a result file.
                    juce::File (destination).deleteFile();
                }
                else if (settings.decoding && settings.encodeDestination.isEmpty())
                {
                    // A decode's result stays where it was asked for; a conversion that left nothing there is none.
                    succeeded = juce::File (destination).existsAsFile();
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

        // A failure to add or tag leaves the converted file in place: the run still succeeded.
        if (succeeded && settings.outputFormat != OutputFormat::wav)
            bridge.addFileAndTag (destination, settings);
    }

    if (initialised)
        ITunesBridge::uninitialiseThread();
    return succeeded;
}

bool checkMediaLibraryInstalled (const TextTranslator& translate, Prompts& prompts)
{
    if (ITunesBridge::isAvailable())
        return true;
    showITunesNotFound (translate, prompts);
    return false;
}
