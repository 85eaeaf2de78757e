#include "WavConvertor.h"
#include "ITunesBridge.h"
#include "app/AppModel.h"
#include "base/CheckedAudioInput.h"

// Serves as both factory and test: a null answer means that the media library has to do the work.
// Only the extension counts, in any case, so "song.FLAC" gets the FLAC decoder and "song.m4a" gets
// null.
std::shared_ptr<juce::AudioFormat> WavConvertor::localDecoderFor (const juce::String& sourcePath)
{
    if (sourcePath.endsWithIgnoreCase (".ogg"))
        return std::make_shared<juce::OggVorbisAudioFormat>();

    if (sourcePath.endsWithIgnoreCase (".flac"))
        return std::make_shared<juce::FlacAudioFormat>();

    if (sourcePath.endsWithIgnoreCase (".aif") || sourcePath.endsWithIgnoreCase (".aiff"))
        return std::make_shared<juce::AiffAudioFormat>();

    return nullptr;
}

FormatConversion WavConvertor::makeConversion (const juce::File& source, const juce::File& destination)
{
    // The decoder is null for a source of any other extension, so run() makes the localDecoderFor
    // test before it calls this.
    return makeFormatConversion (source, destination, localDecoderFor (source.getFullPathName()),
                                 std::make_shared<juce::WavAudioFormat>(), 16, 0);
}

bool WavConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath, AppModel* model)
{
    WavConvertorThread worker (model, sourcePath, destinationPath);
    worker.runThread (juce::Thread::Priority::normal); // its result flag, not Cancel, is the answer
    return worker.getResult();
}

//==============================================================================
WavConvertorThread::WavConvertorThread (AppModel* m, const juce::String& source, const juce::String& destination)
    : juce::ThreadWithProgressWindow (translatedTitle ("Converting to WAV...", m), true, true,
                                      WavConvertor::localDecoderFor (source) != nullptr ? 10000 : -1, "Cancel"),
      model (m), sourcePath (source), destinationPath (destination),
      outputFormat (m != nullptr ? m->getOutputFormat() : (int) OutputFormat::wav)
{
}

void WavConvertorThread::run()
{
    if (WavConvertor::localDecoderFor (sourcePath) != nullptr)
    {
        WindowWorkProgress windowProgress (*this);
        result = runFormatConversion (
            WavConvertor::makeConversion (juce::File (sourcePath), juce::File (destinationPath)), windowProgress);
        return;
    }

    result = sendToMediaLibrary();
}

bool WavConvertorThread::sendToMediaLibrary()
{
    setStatusMessage (TRANS ("Sending track to iTunes..."));

    // The media library would wait forever on a FIFO, or read a device without end.
    if (! CheckedAudioInput::isRegularFile (juce::File (sourcePath)))
        return false;

    bool converted = false;
    // Remembered so that only a successful initialisation is undone, and that only after the block
    // below has destroyed the bridge.
    const bool threadInitialised = ITunesBridge::initialiseThread();

    {
        ITunesBridge bridge;
        // Cancel stops the media library's conversion; the bridge then shows no error box.
        bridge.setStopCheck ([this] { return threadShouldExit(); });
        ITunesBridge::hideITunesWindow();

        // Here -1 marks failure. Each of the three endings below calls restoreEncoder once, while
        // the bridge still exists.
        if (bridge.selectEncoder (outputFormat) == -1)
        {
            bridge.restoreEncoder();
        }
        else
        {
            ITunesBridge::hideITunesWindow();
            setProgress (1.0);

            if (bridge.convertFile (sourcePath, destinationPath) == -1)
            {
                bridge.restoreEncoder();
            }
            else
            {
                converted = true;
                ITunesBridge::hideITunesWindow();
                bridge.restoreEncoder();
                ITunesBridge::hideITunesWindow();
            }
        }
    }

    if (threadInitialised)
        ITunesBridge::uninitialiseThread();

    // Checked only after the bridge is gone and the thread uninitialised, so a failed conversion
    // gets the same clean-up as a good one.
    if (! converted)
        return false;

    auto resultPath = destinationPath;

    // The move takes place only when the model names an encode destination; otherwise the file
    // stays at destinationPath and is looked for there. An empty path from the move makes the
    // result false.
    if (model != nullptr && model->getEncodeDestination().isNotEmpty())
        resultPath = ITunesBridge::moveConvertedTrack (destinationPath, model);

    // A conversion that left no file behind is no conversion.
    return resultPath.isNotEmpty() && juce::File (resultPath).existsAsFile();
}
