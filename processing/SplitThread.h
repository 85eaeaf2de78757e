#pragma once

#include "processing/TrackFileOpsAudio.h"

/** Cuts a track file at a position into two new WAV files: the frames before the position go to firstPart, the
    rest to secondPart, copied as they are at the source's own rate, channels and sample width (16 or 24 bits, or
    float), so that the two parts laid end to end are the source sample for sample. The source is never changed.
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

    bool succeeded = false;

private:
    juce::File source, firstPart, secondPart;
    double splitPosition = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplitThread)
};
