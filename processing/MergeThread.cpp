#include "processing/MergeThread.h"

#include "processing/SampleRateConverter.h"

namespace
{
    juce::String appendingStatus (const juce::File& track, const juce::File& output)
    {
        return TRANS ("Appending ") + track.getFileNameWithoutExtension() + TRANS ("\nto\n")
               + output.getFileNameWithoutExtension();
    }
}

bool mergeTrackFiles (const juce::File& firstTrack, const juce::File& secondTrack, const juce::File& output,
                      WorkProgress& sink)
{
    sink.setStatus (appendingStatus (firstTrack, output));

    if (! firstTrack.existsAsFile() || ! secondTrack.existsAsFile() || output == firstTrack || output == secondTrack)
        return false;

    TrackFrameSource first (firstTrack), second (secondTrack);

    if (! first.isOpen() || ! second.isOpen())
        return false;

    // The output is at the first track's rate, wide enough for the samples and channels of both.
    const auto format = first.getFormat().widenedFor (second.getFormat());
    const auto secondRate = second.getFormat().sampleRate;
    const bool resampleSecond = secondRate != format.sampleRate;
    const auto length1 = first.getLengthInFrames();
    const auto length2 =
        resampleSecond ? SampleRateConverter::outputLength (second.getLengthInFrames(), secondRate, format.sampleRate)
                       : second.getLengthInFrames();
    const auto total = length1 + length2;

    TrackWavWriter writer;

    if (! writer.open (output, format))
        return false;

    if (! copyTrackFrames (first, writer, length1, 0, total, sink))
        return false; // the writer deletes the half-written output

    sink.setStatus (appendingStatus (secondTrack, output));

    if (resampleSecond ? resampleTrackFrames (second, secondRate, writer, length1, total, sink) < 0
                       : ! copyTrackFrames (second, writer, length2, length1, total, sink))
        return false;

    if (! writer.finish())
        return false;

    sink.setProgress (1.0);
    return true;
}

//==============================================================================
MergeThread::MergeThread (const juce::File& first, const juce::File& second, const juce::File& out)
    : juce::ThreadWithProgressWindow (TRANS ("Merging..."), true, true, cancelWaitUntilWorkStops, "Cancel"),
      firstTrack (first), secondTrack (second), output (out)
{
}

MergeThread::~MergeThread() = default;

void MergeThread::run()
{
    WindowWorkProgress windowProgress (*this);
    succeeded = mergeTrackFiles (firstTrack, secondTrack, output, windowProgress);
}
