#pragma once

#include "processing/TrackFileOpsAudio.h"

/** Replays a track as if its rate were its own times ratio and writes the result over the track, at the track's
    own rate, channels and sample width: a ratio below 1 makes it longer and lower. The rate is converted with a
    band-limited resampler, so the result is the track's length / ratio. The result is first written to
    `temporary` (a file that need not exist); on failure or stop it is deleted and the track stays as it was. */
bool correctTrackSpeed (const juce::File& track, const juce::File& temporary, double ratio, WorkProgress& sink);

//==============================================================================
/** The progress window that runs correctTrackSpeed into a new temporary WAV file. */
class ResamplerThread : public juce::ThreadWithProgressWindow
{
public:
    ResamplerThread (juce::File* source, const juce::File& destination, double ratio);
    ~ResamplerThread() override;

    void run() override;

    bool succeeded = false;

private:
    juce::File* source = nullptr;
    juce::File destination;
    double ratio = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResamplerThread)
};

//==============================================================================
/** The speed correction as the track page calls it; it keeps no state. */
struct SpeedCorrection
{
    /** 33 1/3 rpm over 45 rpm: brings a 33 rpm record played at 45 back to its speed. */
    static constexpr double ratio45to33 = 20.0 / 27.0;

    /** Corrects the track file in place in a modal progress window; true when the track was replaced. */
    bool resampleTrack (juce::File* track, double ratio);
};
