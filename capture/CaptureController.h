#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <deque>

#include "capture/RecordingWriter.h"

class AppModel;
class CaptureCallback;
class CaptureController;

/** Where one capture run stands. */
namespace CaptureRunState
{
    enum
    {
        running = 0,
        stopRequested = 1,
        stopped = 2
    };
}

/** The record shared by the capture controller and the device callback. Every field but runState is set by a start
    before the callback is installed and afterwards written only by the callback. */
struct CaptureState
{
    std::atomic<int> runState { CaptureRunState::stopped };
    bool recordToFile = false;
    AppModel* model = nullptr;
    int minSilenceBlocks = 0;
    int silentBlocks = 0;
    int silenceLengthBlocks = 0;
    juce::int64 soundSamples = 0;
    bool soundSeen = false;
    int trackBlocks = 0;

    /** The device's rate and block size taken by the start. */
    int sampleRate = 0;
    int bufferSize = 0;
    /** The number of the first track file of the run: never the number of a file already in the track list. */
    int firstTrackNumber = 1;
    /** Counts the starts: a hand-over that arrives after its run ended never stops a later run. */
    int generation = 0;

    /** Where the callback hands its events and its recorded blocks: the controller and its writer. */
    CaptureController* controller = nullptr;
    RecordingWriter* writer = nullptr;
};

//==============================================================================
/** The capture controller: starts and stops captures on the model's audio device, watches the shared state from its
    own thread and tells its listeners (the capture page) what happens through action messages:
    "STARTED", "END", "TRACK", "TRACK TIME n", "STALED", "ERROR".

    It owns the device callback and the recording writer of the capture folder; its owner (the wizard frame) keeps it
    from after the model is made until the pages are gone. */
class CaptureController : public juce::Thread,
                          public juce::ActionBroadcaster,
                          private juce::Timer,
                          private RecordingWriter::Listener
{
public:
    explicit CaptureController (AppModel* model);
    /** Stops a running capture; a writer that is still busy finishes its files on its own. */
    ~CaptureController() override;

    /** Starts a capture on the model's current device: recording into track files (true) or monitoring only.
        Returns false when there is no current device or a run is still active. */
    bool startCapture (bool recordToFile);
    /** Stops a running capture; nothing when none runs. Any thread. */
    void stopCapture();

    /** Sends a text to the listeners (delivered on the message thread). */
    void sendMessage (juce::String text);

    bool isRecordToFile() const { return recordToFile; }
    CaptureState* getState() const { return state.get(); }
    bool isRunning() const { return running; }
    CaptureCallback* getCallback() const { return callback.get(); }
    /** The writer of the capture folder: made by the first recording start, replaced when the folder changes. */
    RecordingWriter* getWriter() const { return writer.get(); }

    //==============================================================================
    /** What the device callback hands over to the message thread, in order, without allocating. */
    enum class Event
    {
        trackMessage, // "TRACK"
        trackTimeMessage, // "TRACK TIME n"
        staledMessage, // "STALED"
        errorMessage, // "ERROR"
        addTrack, // list a finished track file
        setThreshold, // store a calibrated threshold
        clearDeviceState, // forget the saved device state
        endNotice, // "End Capture" notice, then a stop request
        writeError, // a track file could not be written: error box, then a stop request
        finishStop, // the rest of a stop made off the message thread
        serveStop // a stop the callback asked for, served on the message thread
    };

    /** Queues an event of the device callback for the message thread, without allocating, locking or waking
        anything: a timer drains the queue. Returns false when the queue is full. Device callback only. */
    bool postEvent (Event type, juce::int64 value = 0);
    /** Queues an event of another thread (the recording writer's, the controller's) for the message thread; a
        write error is taken as one of the run going on now. */
    void postFromWorker (Event type, const juce::String& path = {});
    /** Delivers the queued events now (message thread). */
    void deliverPendingEvents();

    void run() override;

private:
    void timerCallback() override;
    void trackFileFinished (const juce::String& path) override;
    void trackFileFailed (const juce::String& path) override;
    void markReached (juce::int64 mark) override;
    /** The writer for the folder, made or replaced when needed. */
    RecordingWriter& writerFor (const juce::String& folder, int track, int rate);
    void releaseWriter();

    void finishStop();
    bool deliverOneEvent();
    void handleEvent (Event type, juce::int64 value, const juce::String& path);
    int firstFreeTrackNumber (int candidate) const;
    void requestStop (int runGeneration);

    AppModel* model;
    juce::WeakReference<AppModel> modelRef;
    bool recordToFile = false;
    std::unique_ptr<CaptureState> state;
    std::unique_ptr<RecordingWriter> writer;
    std::unique_ptr<CaptureCallback> callback;
    std::atomic<bool> running { false };
    std::atomic<int> generation { 0 };

    // The watcher thread serves run after run while it lives; this decides under one lock whether it must end.
    juce::CriticalSection watcherLock;
    bool watcherActive = false;
    int watchedGeneration = 0;

    struct QueuedEvent
    {
        Event type = Event::trackMessage;
        juce::int64 value = 0;
        juce::String path;
    };

    static constexpr int queueSize = 16384;
    juce::AbstractFifo fifo { queueSize };
    std::unique_ptr<QueuedEvent[]> queue;

    // The events of other threads, in order, and the run whose write error was last shown (one box per run).
    juce::CriticalSection workerLock;
    std::deque<QueuedEvent> workerEvents;
    int writeErrorShownFor = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureController)
};
