#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <functional>

#include "capture/RiaaFilter.h"
#include "capture/TrackCutter.h"

class RecordingWriter;

struct CaptureState;

/** The device callback of a capture: guards against devices without a real stream, picks two input channels,
    measures, filters (rumble high-pass, RIAA), echoes, hands levels and preview samples to the model, calibrates
    the threshold and, when recording, cuts the input into track files at silences. */
class CaptureCallback : public juce::AudioIODeviceCallback
{
public:
    explicit CaptureCallback (CaptureState* state);
    ~CaptureCallback() override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    /** Builds the filters for the rate and clears the stopped flag; for a new run, also the work buffers and the
        cut state (a restart of the device within a run keeps them). */
    void setUpFilters (int rate);
    /** Takes the rate and block size of the run about to start (message thread, before installation). */
    void setStreamFormat (int rate, int maxBlockSize);

    int getSampleRate() const { return sampleRate; }
    /** Hands the blocks held back in a gap to the writer (the stop of a run whose track is open). Only while the
        callback is not installed. */
    void flushHeldBlocks (RecordingWriter& writer);
    bool isStopped() const { return stopped; }

    /** The millisecond clock of the frozen-stream guard; tests replace it. */
    static void setClock (std::function<juce::int64()> clock);
    /** The process-wide count of blocks in a row that started in the millisecond of the one before. */
    static int getSameTimeCount() { return sameTimeCount; }
    static void resetSameTimeCount() { sameTimeCount = 0; }

private:
    void processBlock (const float* left, const float* right, int numInputChannels, float* const* outputs,
                       int numOutputChannels, int n);
    void deleteFilters();
    void record (const float* left, const float* right, int n, float level);
    bool writeHeld (RecordingWriter& writer, int count);
    void holdBlock (const float* left, const float* right, int n);
    void stopForWriteError();
    static juce::int64 now();

    CaptureState* state;
    int sampleRate = 0;
    std::unique_ptr<juce::IIRFilter> rumbleLeft, rumbleRight;
    std::unique_ptr<RiaaFilter> riaaLeft, riaaRight;
    juce::int64 calibrationRemaining = -1;
    std::atomic<bool> stopped { false };
    bool echoWritten = false;
    juce::int64 lastCallbackTime = 0;
    int calibratedThreshold = 0;

    // The two channels are copied here before filtering: the device's input arrays are never written.
    juce::AudioBuffer<float> work;
    int maxBlockSize = 0;

    // Where each recorded block goes, and the blocks held back in a gap or the lead-in: a ring of up to the
    // cutter's lead, oldest first, prepared with the work buffers.
    TrackCutter cutter;
    juce::AudioBuffer<float> heldAudio;
    juce::HeapBlock<int> heldSizes;
    int heldCapacity = 0, heldFirst = 0, heldCount = 0;
    bool trackBegun = false; // the run's first track has begun: held blocks go into its files
    juce::int64 gapEndFrames = -1; // the open file's frames at the end of its track's minimum gap; -1: not yet
    int preparedGeneration = 0; // the run the buffers and the cut state were prepared for

    static std::atomic<int> sameTimeCount;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureCallback)
};
