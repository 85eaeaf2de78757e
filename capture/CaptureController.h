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

    /** Samples handed to the current track's file so far; -1 while no track is in progress. Written by the
        callback, read by the capture page's meter timer. */
    std::atomic<juce::int64> trackSamples { -1 };

    /** Where the callback hands its events and its recorded blocks: the controller and its writer. */
    CaptureController* controller = nullptr;
    RecordingWriter* writer = nullptr;
};

//==============================================================================
/** The capture controller: starts and stops captures on the model's audio device, watches the shared state from its
    own thread and tells its listeners (the capture page) what happens through action messages:
    "STARTED", "END", "TRACK", "STALED", "ERROR". Where the recording stands within its track is not a message: the
    callback counts it in the shared state, and the capture page reads it on its meter timer.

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
        Returns false when there is no current device, a run is still active or its file is still being finished. */
    bool startCapture (bool recordToFile);
    /** Stops a running capture; nothing when none runs. Message thread. A recording's file is finished by the
        writer's thread: "END" comes once it is complete and listed, and the run counts as running until then. */
    void stopCapture();

    /** True while the writer still has blocks or a finish to write. Any thread. */
    bool isWriting() const;
    /** Waits until the writer has written everything handed over, at most timeoutMs (-1: no limit); false when the
        time ran out or a finish still waits for room in its FIFO. Not for the message thread, and not while a
        start may replace the writer. */
    bool waitUntilWritten (int timeoutMs) const;

    /** Sends a text to the listeners (delivered on the message thread). */
    void sendMessage (juce::String text);

    bool isRecordToFile() const { return recordToFile; }
    CaptureState* getState() const { return state.get(); }
    bool isRunning() const { return running; }
    CaptureCallback* getCallback() const { return callback.get(); }
    /** Samples recorded into the current track's file so far; -1 while no track is in progress. Any thread. */
    juce::int64 getTrackSamples() const { return state->trackSamples; }
    /** The number of the track file being recorded ("Track3.wav": 3); 0 before the first recording. */
    int getTrackFileNumber() const { return writer != nullptr ? writer->getFileNumber() : 0; }
    /** The rate of the capture, that of the device at its start. */
    int getSampleRate() const { return state->sampleRate; }
    /** The writer of the capture folder: made by the first recording start, replaced when the folder changes. */
    RecordingWriter* getWriter() const { return writer.get(); }

    //==============================================================================
    /** What the device callback hands over to the message thread, in order, without allocating. */
    enum class Event
    {
        trackMessage, // "TRACK"
        staledMessage, // "STALED"
        errorMessage, // "ERROR"
        addTrack, // list a finished track file
        setThreshold, // store a calibrated threshold
        clearDeviceState, // forget the saved device state
        endOfRun, // the run ended by silence: its file is finished, then the "End Capture" notice and a stop
        writeError, // a track file could not be written: error box, then a stop request
        markReached, // the writer reached a mark handed over with a finish: "END" or the end notice
        serveStop // a stop the callback asked for, served on the message thread
    };

    /** Queues an event of the device callback for the message thread, without allocating, locking or waking
        anything: a timer drains the queue. Returns false when the queue is full. Device callback only. */
    bool postEvent (Event type, juce::int64 value = 0);
    /** Queues an event of another thread (the recording writer's, the controller's) for the message thread, with
        its value (by default the run going on now). */
    void postFromWorker (Event type, const juce::String& path = {}, juce::int64 value = -1);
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
    /** Hands the finish of the open file and a mark after it to the writer's thread (message thread). */
    void handOverClose (juce::int64 mark);
    void handOverPendingCloses();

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

    // Finishes waiting for room in the writer's FIFO (message thread only), and whether there are any.
    juce::Array<juce::int64> pendingMarks;
    std::atomic<bool> marksPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureController)
};
