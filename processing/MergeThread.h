#pragma once

#include "processing/TrackFileOpsAudio.h"

/** Writes the frames of firstTrack followed by those of secondTrack into output, a new WAV file (an existing file
    of that name is replaced) at the first track's rate, with the larger channel count and the wider sample width
    of the two (a mono track fills every channel). Both are copied sample for sample, except a second track of
    another rate, which is converted to the first's with a band-limited resampler. The sources are never changed;
    on any failure or stop the output is deleted. */
bool mergeTrackFiles (const juce::File& firstTrack, const juce::File& secondTrack, const juce::File& output,
                      WorkProgress& sink);

//==============================================================================
/** The progress window that runs mergeTrackFiles. */
class MergeThread : public juce::ThreadWithProgressWindow
{
public:
    MergeThread (const juce::File& firstTrack, const juce::File& secondTrack, const juce::File& output);
    ~MergeThread() override;

    void run() override;

    bool succeeded = false;

private:
    juce::File firstTrack, secondTrack, output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MergeThread)
};
