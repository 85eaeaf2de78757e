#include "encoding/ITunesConvertors.h"

#include "app/AppModel.h"
#include "encoding/ConvertorWorker.h"
#include "encoding/ITunesBridge.h"
#include "encoding/ITunesNotFound.h"

bool runITunesConversion (const juce::String& source, juce::String& destination, int outputFormat, AppModel* model,
                          std::function<bool()> shouldStop)
{
    const bool initialised = ITunesBridge::initialiseThread();
    bool succeeded = false;
    {
        ITunesBridge bridge;
        bridge.setStopCheck (shouldStop);
        ITunesBridge::hideITunesWindow();

        auto stopRequested = [&] { return bridge.wasStopped() || (shouldStop && shouldStop()); };

        if (bridge.selectEncoder (outputFormat) == 0)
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
                    const auto finalPath = ITunesBridge::moveConvertedTrack (destination, model);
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
            if (outputFormat != OutputFormat::wav)
                bridge.addFileAndTag (destination, model);
            ITunesBridge::hideITunesWindow();
        }
    }

    if (initialised)
        ITunesBridge::uninitialiseThread();
    return succeeded;
}

bool checkMediaLibraryInstalled (const AppModel& model)
{
    if (ITunesBridge::isAvailable())
        return true;
    showITunesNotFound (model);
    return false;
}

//==============================================================================
ITunesConvertorThread::ITunesConvertorThread (const juce::String& title, bool hasProgressBar,
                                              const juce::String& statusText, const juce::String& s,
                                              const juce::String& d, AppModel* m)
    : juce::ThreadWithProgressWindow (translatedTitle (title, m), hasProgressBar, true, -1, "Cancel"), model (m),
      source (s), destination (d), outputFormat (m != nullptr ? m->getOutputFormat() : 0), status (statusText)
{
}

void ITunesConvertorThread::run()
{
    if (status.isNotEmpty())
        setStatusMessage (status);

    succeeded = runITunesConversion (source, destination, outputFormat, model, [this] { return threadShouldExit(); });
}

//==============================================================================
AacConvertorThread::AacConvertorThread (const juce::String& s, const juce::String& d, AppModel* m)
    : ITunesConvertorThread ("Converting to AAC...", true, {}, s, d, m)
{
}

AppleLosslessConvertorThread::AppleLosslessConvertorThread (const juce::String& s, const juce::String& d, AppModel* m)
    : ITunesConvertorThread ("Converting to Apple Lossless...", true, {}, s, d, m)
{
}

Mp3ConvertorThread::Mp3ConvertorThread (const juce::String& s, const juce::String& d, AppModel* m)
    : ITunesConvertorThread ("Converting to mp3...", false,
                             TRANS ("Converting ") + conversionStatusLine (juce::File (s)), s, d, m)
{
}

bool AacConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath, AppModel* model)
{
    return runConvertorWorker<AacConvertorThread> (sourcePath, destinationPath, model);
}

bool AppleLosslessConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath,
                                      AppModel* model)
{
    return runConvertorWorker<AppleLosslessConvertorThread> (sourcePath, destinationPath, model);
}

bool Mp3Convertor::convert (const juce::String& sourcePath, const juce::String& destinationPath, AppModel* model)
{
    return runConvertorWorker<Mp3ConvertorThread> (sourcePath, destinationPath, model);
}
