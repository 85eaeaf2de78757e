#include "processing/MergeThread.h"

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

    TrackWavWriter writer;

    if (! writer.open (output))
        return false;

    juce::int64 offset = 0;

    {
        TrackFrameSource first (firstTrack);

        if (! first.isOpen())
            return false;

        offset = first.getLengthInFrames();

        if (! copyTrackFrames (first, writer, offset, 0, offset, sink))
            return false;
    }

    sink.setStatus (appendingStatus (secondTrack, output));

    TrackFrameSource second (secondTrack);

    if (! second.isOpen())
        return false; // the writer deletes the half-written output

    const auto length2 = second.getLengthInFrames();

    if (! copyTrackFrames (second, writer, length2, offset, offset + length2, sink))
        return false;

    if (! writer.finish())
        return false;

    sink.setProgress (1.0);
    return true;
}

//==============================================================================
MergeThread::MergeThread (const juce::File& first, const juce::File& second, const juce::File& out)
    : juce::ThreadWithProgressWindow (TRANS ("Merging..."), true, true, 10000, "Cancel"), firstTrack (first),
      secondTrack (second), output (out)
{
}

MergeThread::~MergeThread() = default;

void MergeThread::run()
{
    WindowWorkProgress windowProgress (*this);
    succeeded = mergeTrackFiles (firstTrack, secondTrack, output, windowProgress);
}
