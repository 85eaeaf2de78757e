#include "capture/CaptureController.h"

#include "app/AppModel.h"
#include "base/Prompts.h"
#include "base/VerifiedOutput.h"
#include "capture/CaptureCallback.h"

CaptureController::CaptureController (AppModel* m)
    : juce::Thread ("Audio"), model (m), modelRef (m), state (std::make_unique<CaptureState>()),
      queue (new QueuedEvent[queueSize])
{
    state->model = model;
    state->controller = this;

    // The device callback only queues its events; this timer hands them to the message thread.
    startTimer (10);
}

CaptureController::~CaptureController()
{
    stopCapture();
    signalThreadShouldExit();
    stopThread (2000);
    stopTimer();

    if (modelRef != nullptr)
        modelRef->removeInstalledCallback (callback.get());

    callback.reset();
    releaseWriter();
    state.reset();
}

RecordingWriter& CaptureController::writerFor (const juce::String& folder, int track, int rate)
{
    if (writer == nullptr || writer->getDir() != folder)
    {
        releaseWriter();
        writer =
            std::make_unique<RecordingWriter> (folder, track, rate, static_cast<RecordingWriter::Listener*> (this));
    }

    return *writer;
}

void CaptureController::releaseWriter()
{
    // A writer that still has work (a disk that hangs) finishes it on its own; nothing reaches this object then.
    if (writer != nullptr && ! writer->isIdle())
        RecordingWriter::abandon (std::move (writer));

    writer.reset();
    state->writer = nullptr;
}

void CaptureController::trackFileFinished (const juce::String& path)
{
    postFromWorker (Event::addTrack, path);
}

void CaptureController::trackFileFailed (const juce::String& path)
{
    postFromWorker (Event::writeError, path);
}

void CaptureController::markReached (juce::int64 mark)
{
    postFromWorker (Event::markReached, {}, mark);
}

namespace
{
    /** What a mark handed to the writer stands for, with the run it belongs to. */
    enum MarkKind
    {
        stopMark = 0, // the stop of a recording: "END" follows
        silentEndMark = 1, // the end by silence of a run that had no sound: "No stream detected"
        soundEndMark = 2 // the end by silence after sound: "No more stream detected"
    };

    juce::int64 makeMark (int runGeneration, int kind)
    {
        return ((juce::int64) runGeneration << 2) | kind;
    }
}

void CaptureController::handOverClose (juce::int64 mark)
{
    pendingMarks.add (mark);
    marksPending = true;
    handOverPendingCloses();
}

void CaptureController::handOverPendingCloses()
{
    // Without a writer nothing is open: the marks are reached at once.
    if (writer == nullptr)
    {
        for (auto mark : pendingMarks)
            postFromWorker (Event::markReached, {}, mark);

        pendingMarks.clear();
        marksPending = false;
        return;
    }

    // The writer's thread finishes the file and then reports the mark; a full FIFO takes it at a later tick.
    while (! pendingMarks.isEmpty() && writer->endFileAndMark (pendingMarks.getFirst()))
        pendingMarks.remove (0);

    marksPending = ! pendingMarks.isEmpty();
}

bool CaptureController::isWriting() const
{
    return marksPending || (writer != nullptr && ! writer->isIdle());
}

bool CaptureController::waitUntilWritten (int timeoutMs) const
{
    if (writer != nullptr && ! writer->waitUntilWritten (timeoutMs))
        return false;

    return ! marksPending;
}

//==============================================================================
int CaptureController::firstFreeTrackNumber (int candidate) const
{
    // A run never records over a file that is in the track list or on disk.
    const auto folder = model->getDestDir();
    int n = juce::jmax (1, candidate);

    while (model->containsTrack (RecordingWriter::trackFileName (folder, n, false))
           || model->containsTrack (RecordingWriter::trackFileName (folder, n, true))
           || ! RecordingWriter::isNumberFree (folder, n))
        ++n;

    return n;
}

bool CaptureController::startCapture (bool record)
{
    // A second start while a run is active (a double click, Test during a calibration) is refused, and so is a
    // start while the last run's file is still being finished.
    if (running || modelRef == nullptr || isWriting())
        return false;

    auto& deviceManager = model->getDeviceManager();
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return false;

    const int rate = (int) device->getCurrentSampleRate();
    const int bufferSize = device->getCurrentBufferSizeSamples();

    if (rate <= 0 || bufferSize <= 0)
        return false;

    recordToFile = record;
    auto& s = *state;
    s.recordToFile = record;
    s.model = model;
    s.sampleRate = rate;
    s.bufferSize = bufferSize;
    s.silenceLengthBlocks = TrackCutter::blocksIn (model->getSilenceLength(), rate, bufferSize);
    s.minSilenceBlocks = TrackCutter::blocksIn (model->getMinSilence(), rate, bufferSize);
    s.silentBlocks = 0;
    s.soundSamples = 0;
    s.soundSeen = false;
    s.trackBlocks = 0;
    s.trackSamples = -1;
    s.generation = ++generation;
    s.firstTrackNumber = firstFreeTrackNumber (model->getNumTracksAdded() + 1);

    // The previous run's file was finished and listed by its stop: forget it, so that it is never listed again.
    if (writer != nullptr)
        writer->setFileName ({});

    if (model->recordState() <= RecordState::trackStarted || record)
    {
        const int tracks = model->getNumTracks(), added = model->getNumTracksAdded();
        const int n = firstFreeTrackNumber (tracks > added ? tracks : added + 1);
        auto& w = writerFor (model->getDestDir(), n, rate);
        w.setSampleRate (rate);
        w.reserve (bufferSize);
    }

    s.writer = writer.get();

    model->recordState() = RecordState::awaitingFirstTrack;

    if (callback == nullptr)
        callback = std::make_unique<CaptureCallback> (state.get());

    callback->setStreamFormat (rate, bufferSize);

    // Room for the preview samples of a few meter ticks, so that the audio thread never allocates for them.
    model->reservePreviewSamples (rate * 2);

    s.runState = CaptureRunState::running;

    // Installing runs the callback's about-to-start on this thread, which rebuilds its filters.
    model->removeInstalledCallback (callback.get());
    model->setInstalledCallback (callback.get());

    bool startWatcher = false;
    {
        const juce::ScopedLock sl (watcherLock);
        startWatcher = ! watcherActive;
        watcherActive = true;
    }

    if (startWatcher)
    {
        // The previous watcher has decided to end and is only returning.
        waitForThreadToExit (1000);
        startThread();
    }

    sendMessage ("STARTED");
    running = true;
    return true;
}

void CaptureController::stopCapture()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! running || state == nullptr)
        return;

    int current = state->runState.load();

    do
    {
        if (current != CaptureRunState::running && current != CaptureRunState::stopRequested)
            return;
    } while (! state->runState.compare_exchange_weak (current, CaptureRunState::stopped));

    // Removing the callback waits for a block in progress and makes the callback drop its filters; from here on
    // this thread alone uses the writer. A model that is gone took the callback off its device itself; a callback
    // that another object installed in its place stays.
    if (modelRef != nullptr)
        modelRef->removeInstalledCallback (callback.get());

    // The blocks the callback held back belong to the open track. The writer's thread finishes the file, lists it
    // and then reports the stop's mark, which sends "END": nothing here waits for the disk.
    if (recordToFile && writer != nullptr)
    {
        if (callback != nullptr)
            callback->flushHeldBlocks (*writer);

        handOverClose (makeMark (generation, stopMark));
        return;
    }

    finishStop();
}

void CaptureController::finishStop()
{
    // Whatever the callback and the writer handed over comes first, then "END".
    deliverPendingEvents();
    sendMessage ("END");
    running = false;
}

void CaptureController::sendMessage (juce::String text)
{
    sendActionMessage (text);
}

//==============================================================================
void CaptureController::run()
{
    int watched;
    {
        const juce::ScopedLock sl (watcherLock);
        watched = generation;
    }

    for (;;)
    {
        while (state->runState == CaptureRunState::running && ! threadShouldExit())
            wait (100);

        for (int i = 0; i < 5 && ! threadShouldExit(); ++i)
            wait (100);

        if (threadShouldExit())
            break;

        // The stop itself is made on the message thread, where every other stop and start is made.
        if (state->runState == CaptureRunState::stopRequested)
            postFromWorker (Event::serveStop);

        const juce::ScopedLock sl (watcherLock);

        if (generation != watched || state->runState == CaptureRunState::running)
        {
            watched = generation; // a new run began meanwhile: watch it too
            continue;
        }

        watcherActive = false;
        return;
    }

    const juce::ScopedLock sl (watcherLock);
    watcherActive = false;
}

//==============================================================================
bool CaptureController::postEvent (Event type, juce::int64 value)
{
    if (fifo.getFreeSpace() < 1)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    auto& e = queue[(size_t) (size1 > 0 ? start1 : start2)];
    e.type = type;
    e.value = value;
    fifo.finishedWrite (1);
    return true;
}

void CaptureController::postFromWorker (Event type, const juce::String& path, juce::int64 value)
{
    const juce::ScopedLock sl (workerLock);
    QueuedEvent e;
    e.type = type;
    e.value = value >= 0 ? value : generation.load();
    e.path = path;
    workerEvents.push_back (e);
}

bool CaptureController::deliverOneEvent()
{
    // The callback's events first: a worker's event that follows them (a listed file, "END") comes after them.
    if (fifo.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        auto& e = queue[(size_t) (size1 > 0 ? start1 : start2)];
        const auto type = e.type;
        const auto value = e.value;
        const auto path = e.path;
        e.path = {};
        fifo.finishedRead (1);

        handleEvent (type, value, path);
        return true;
    }

    QueuedEvent e;
    {
        const juce::ScopedLock sl (workerLock);

        if (workerEvents.empty())
            return false;

        e = workerEvents.front();
        workerEvents.pop_front();
    }

    handleEvent (e.type, e.value, e.path);
    return true;
}

void CaptureController::deliverPendingEvents()
{
    // One event at a time: a handler that runs a modal loop may deliver the following ones itself.
    while (deliverOneEvent())
    {
    }
}

void CaptureController::timerCallback()
{
    handOverPendingCloses();
    deliverPendingEvents();
}

void CaptureController::requestStop (int runGeneration)
{
    if (runGeneration != generation || state == nullptr)
        return;

    int expected = CaptureRunState::running;
    state->runState.compare_exchange_strong (expected, CaptureRunState::stopRequested);
}

void CaptureController::handleEvent (Event type, juce::int64 value, const juce::String& path)
{
    switch (type)
    {
        case Event::trackMessage:
            sendMessage ("TRACK");
            break;
        case Event::staledMessage:
            sendMessage ("STALED");
            break;
        case Event::errorMessage:
            sendMessage ("ERROR");
            break;

        case Event::addTrack:
            // Only a file that is really there is listed.
            if (modelRef != nullptr && juce::File (path).existsAsFile())
                modelRef->addTrack (path, OutputFormat::wav, true);
            break;

        case Event::setThreshold:
            if (modelRef != nullptr)
                modelRef->setThreshold ((int) value);
            break;

        case Event::clearDeviceState:
            if (modelRef != nullptr)
                modelRef->clearDeviceState();
            break;

        case Event::endOfRun:
            // The notice comes once the last file is complete and listed: an unattended rip leaves whole files. A
            // run the user stopped meanwhile ends with its stop, without a notice.
            if ((int) (value >> 1) == generation && state != nullptr && state->runState != CaptureRunState::stopped)
                handOverClose (makeMark ((int) (value >> 1), (value & 1) != 0 ? soundEndMark : silentEndMark));
            break;

        case Event::markReached:
        {
            const auto runGeneration = (int) (value >> 2);
            const auto kind = (int) (value & 3);

            if (kind == stopMark)
            {
                if (runGeneration == generation && running)
                    finishStop();
                break;
            }

            deliverPendingEvents();
            Prompts::get().showMessage (Prompts::Icon::warning, "End Capture",
                                        kind == soundEndMark ? "No more stream detected" : "No stream detected", "ok");
            requestStop (runGeneration);
            break;
        }

        case Event::writeError:
        {
            // One box per run: what was recorded up to here is kept and listed by the stop.
            requestStop ((int) value);

            if (writeErrorShownFor == (int) value)
                break;

            writeErrorShownFor = (int) value;
            auto file = path;

            if (writer != nullptr && file.isEmpty())
                file = writer->getFileName();

            const auto text = (modelRef != nullptr ? modelRef->translate ("Error while writing output file")
                                                   : juce::String ("Error while writing output file"))
                              + "\n" + file;
            showErrorMessage (textWithReason (text, VerifiedOutput::getLastFailureTextFor (juce::File (file))));
            break;
        }

        case Event::serveStop:
            if ((int) value == generation && state != nullptr && state->runState == CaptureRunState::stopRequested)
                stopCapture();
            break;
    }
}
