#pragma once

#include <JuceHeader.h>
#include <atomic>

#include "base/CheckedAudioInput.h"

class AppModel;

/** Plays one audio file through the model's audio device, from a sample position, with pause and seek. From play()
    on it holds the device manager's one callback slot; it removes only its own callback.

    Every position and length is in samples of the loaded file, whatever the device's rate: the transport converts
    between the two rates, and the play position is the seek position plus the device frames played since, taken
    at the file's rate. */
class TrackPlayer : public juce::ActionBroadcaster, public juce::AudioIODeviceCallback
{
public:
    explicit TrackPlayer (AppModel* model);
    ~TrackPlayer() override;

    /** Loads the file and plays it from the given sample. Called once per player. */
    void play (const juce::File& file, double startPosition);
    /** Pauses a playing player or resumes a paused one at the sample where it paused. */
    void togglePause();
    /** Stops the transport and releases its resources. */
    void stop();
    void releaseResources();

    void setPlayPosition (double samplePosition);
    double getTotalLength() const;
    int getPlayPosition() const;
    bool isPlaying() const;
    bool isPaused() const { return pausedPosition >= 0.0; }

    /** Waits until the next numFrames frames of the file (at most half the read-ahead buffer) are read ahead, at
        most timeoutMs; true when they are. Playback itself never waits: a block the read-ahead has not reached
        yet plays as silence. */
    bool waitForReadAhead (int numFrames, int timeoutMs = 20000);

    bool isStopRequested() const { return stopRequested; }
    void setStopRequested (bool b) { stopRequested = b; }
    double getSampleRate() const { return sampleRate; }

    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    std::unique_ptr<juce::AudioSourcePlayer> player;
    std::unique_ptr<juce::AudioTransportSource> transport;
    CheckedAudioInput input; // watches the reads of the reader that readerSource owns
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<juce::BufferingAudioSource> readAhead; // reads readerSource ahead on readAheadThread
    juce::AudioFormatReader* reader = nullptr;
    std::unique_ptr<juce::AudioFormatManager> formatManager;
    bool prepared = false;
    AppModel* model;
    bool stopRequested = false;
    double sampleRate = 44100.0;
    double pausedPosition = -1.0;
    juce::TimeSliceThread readAheadThread { "Preview read-ahead" };
    static constexpr int readAheadFrames = 32768;

    // The file sample of the last start or seek, the device frames played since (device thread) and the device's
    // rate when the file was loaded (0: the file's own rate, no conversion).
    juce::int64 positionBase = 0;
    std::atomic<juce::int64> framesPlayed { 0 };
    double deviceRate = 0.0;

    void seekTo (juce::int64 filePosition);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackPlayer)
};
