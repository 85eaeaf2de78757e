#pragma once

#include "processing/TrackFileOpsAudio.h"

/** Cuts a track file at a position into two new 16-bit stereo WAV files at 44100 Hz: the frames before the
    position go to firstPart, the rest to secondPart; the source is never changed. The position is counted in
    output frames (seconds x 44100), so together the two parts hold every frame of the track exactly once.
    Stopped in the first part, no part remains; stopped in the second, the complete first part stays. */
bool splitTrackFile (const juce::File& source, const juce::File& firstPart, const juce::File& secondPart,
                     double positionSeconds, WorkProgress& sink);

//==============================================================================
/** The progress window that runs splitTrackFile. */
class SplitThread : public juce::ThreadWithProgressWindow
{
public:
    SplitThread (const juce::File& source, const juce::File& firstPart, const juce::File& secondPart,
                 double positionSeconds);
    ~SplitThread() override;

    void run() override;

    /** The time text of a position in output frames (44100 per second), as the status line shows it. */
    static juce::String formatTime (int samples);

    bool succeeded = false;

private:
    juce::File source, firstPart, secondPart;
    double splitPosition = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplitThread)
};
