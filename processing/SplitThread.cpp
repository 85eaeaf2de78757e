#include "processing/SplitThread.h"
#include "base/TimeText.h"

bool splitTrackFile (const juce::File& source, const juce::File& firstPart, const juce::File& secondPart,
                     double positionSeconds, WorkProgress& sink)
{
    // Parts are written over whatever has their names: never over the source or each other.
    if (! source.existsAsFile() || firstPart == source || secondPart == source || firstPart == secondPart)
        return false;

    TrackFrameSource input (source);

    if (! input.isOpen())
        return false;

    // The position in the source's own frames; the small allowance keeps a position computed as samples / rate
    // from landing one frame early.
    const auto& format = input.getFormat();
    const auto position = (juce::int64) juce::jmax (0.0, positionSeconds * format.sampleRate + 1.0e-6);
    const auto total = input.getLengthInFrames();
    const auto cut = juce::jmin (position, total);

    sink.setStatus (TRANS ("Splitting ") + source.getFileNameWithoutExtension() + TRANS ("\nat ")
                    + formatSampleTime (position, format.sampleRate));

    if (secondPart.existsAsFile())
        secondPart.deleteFile();

    TrackWavWriter first;

    if (! first.open (firstPart, format))
        return false;

    if (! copyTrackFrames (input, first, cut, 0, total, sink))
        return false; // the unfinished first part is deleted with its writer

    if (! first.finish())
        return false;

    TrackWavWriter second;

    if (! second.open (secondPart, format))
        return false;

    if (! copyTrackFrames (input, second, total - cut, cut, total, sink) || ! second.finish())
    {
        // A source that could not be read to its end gives no parts at all: the first part alone is not a split.
        if (input.readFailed())
            firstPart.deleteFile();

        return false;
    }

    sink.setProgress (1.0);
    return true;
}

//==============================================================================
SplitThread::SplitThread (const juce::File& sourceFile, const juce::File& first, const juce::File& second,
                          double positionSeconds)
    : juce::ThreadWithProgressWindow (TRANS ("Splitting..."), true, true, cancelWaitUntilWorkStops, "Cancel"),
      source (sourceFile), firstPart (first), secondPart (second), splitPosition (positionSeconds)
{
}

SplitThread::~SplitThread() = default;

void SplitThread::run()
{
    WindowWorkProgress windowProgress (*this);
    succeeded = splitTrackFile (source, firstPart, secondPart, splitPosition, windowProgress);
}
