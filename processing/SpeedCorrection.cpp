#include "processing/SpeedCorrection.h"

#include "base/FileRules.h"

bool correctTrackSpeed (const juce::File& track, const juce::File& temporary, double ratio, WorkProgress& sink)
{
    sink.setStatus (track.getFileNameWithoutExtension());

    if (! track.existsAsFile() || temporary == track || ratio <= 0.0)
        return false;

    TrackWavWriter writer;

    if (! writer.open (temporary))
        return false;

    TrackFrameSource input (track, ratio);

    if (! input.isOpen())
        return false;

    const auto length = input.getLengthInFrames();
    const auto blocks = (length + trackBlockFrames - 1) / trackBlockFrames;
    const auto frames = blocks * trackBlockFrames;

    if (! copyTrackFrames (input, writer, frames, 0, frames, sink) || ! writer.finish())
        return false;

    sink.setProgress (1.0);

    if (copyOrMoveFile (temporary, track, true))
        return true;

    temporary.deleteFile();
    return false;
}

//==============================================================================
ResamplerThread::ResamplerThread (juce::File* sourceFile, const juce::File& destinationFile, double factor)
    : juce::ThreadWithProgressWindow (TRANS ("Resampling..."), true, true, 10000, "Cancel"), source (sourceFile),
      destination (destinationFile), ratio (factor)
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
    worker.runThread (juce::Thread::Priority::normal);
    return worker.succeeded;
}
