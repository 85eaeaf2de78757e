#include "processing/SpeedCorrection.h"

#include "base/FileRules.h"
#include "base/VerifiedOutput.h"
#include "processing/SampleRateConverter.h"

bool correctTrackSpeed (const juce::File& track, const juce::File& temporary, double ratio, WorkProgress& sink)
{
    sink.setStatus (track.getFileNameWithoutExtension());

    if (! track.existsAsFile() || temporary == track || ratio <= 0.0)
        return false;

    TrackFrameSource input (track);

    if (! input.isOpen())
        return false;

    // Played as if recorded at rate x ratio, brought back to the track's own rate.
    const auto& format = input.getFormat();
    const auto replayRate = format.sampleRate * ratio;
    const auto total = SampleRateConverter::outputLength (input.getLengthInFrames(), replayRate, format.sampleRate);
    TrackWavWriter writer;
    VerifiedOutput::noteResultFailure (track, {});

    // Why the corrected track could not be written is noted for the track, which is the result here.
    if (! writer.open (temporary, format) || resampleTrackFrames (input, replayRate, writer, 0, total, sink) < 0
        || ! writer.finish())
    {
        VerifiedOutput::noteResultFailure (track, VerifiedOutput::getLastFailureTextFor (temporary));
        return false;
    }

    sink.setProgress (1.0);

    const auto moved = copyOrMoveFile (temporary, track, true);

    if (moved.wasOk())
        return true;

    VerifiedOutput::noteResultFailure (track, moved.getErrorMessage());
    temporary.deleteFile();
    return false;
}

//==============================================================================
ResamplerThread::ResamplerThread (juce::File* sourceFile, const juce::File& destinationFile, double factor)
    : juce::ThreadWithProgressWindow (TRANS ("Resampling..."), true, true, cancelWaitUntilWorkStops, "Cancel"),
      source (sourceFile), destination (destinationFile), ratio (factor)
{
}

ResamplerThread::~ResamplerThread() = default;

void ResamplerThread::run()
{
    WindowWorkProgress windowProgress (*this);
    succeeded = source != nullptr && correctTrackSpeed (*source, destination, ratio, windowProgress);
}

//==============================================================================
bool SpeedCorrection::resampleTrack (juce::File* track, double ratio)
{
    ResamplerThread worker (track, juce::File::createTempFile (".wav"), ratio);
    // Blocks until the thread has ended, so succeeded is final when read and the track pointer
    // stays valid throughout.
    worker.runThread (juce::Thread::Priority::normal);
    return worker.succeeded;
}
