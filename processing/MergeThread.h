#pragma once

#include "processing/TrackFileOpsAudio.h"

/** Writes the frames of firstTrack followed by those of secondTrack into output, a new 16-bit stereo WAV file at
    44100 Hz (an existing file of that name is replaced). Lengths are counted in output frames, so tracks of any
    rate join without padding or loss. The sources are never changed; on any failure or stop the output is
    deleted. */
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
