#include "capture/CaptureController.h"

#include "app/AppModel.h"
#include "base/Prompts.h"
#include "capture/CaptureCallback.h"
#include "capture/RecordingWriter.h"

CaptureController* CaptureController::instance = nullptr;
juce::CriticalSection CaptureController::workerLock;

CaptureController::CaptureController (AppModel* m, juce::ActionListener* listener)
    : juce::Thread ("Audio"), model (m), modelRef (m), state (std::make_unique<CaptureState>()),
      queue (new QueuedEvent[queueSize])
{
    state->model = model;

    if (listener != nullptr)
        addActionListener (listener);

    // The device callback only queues its events; this timer hands them to the message thread.
    startTimer (10);
}

CaptureController::~CaptureController()
{
    signalThreadShouldExit();
    stopThread (2000);
    stopTimer();

    if (callback != nullptr && modelRef != nullptr && modelRef->getInstalledCallback() == callback.get())
        modelRef->setInstalledCallback (nullptr);

    callback.reset();
    state.reset();

    const juce::ScopedLock sl (workerLock);

    if (instance == this)
        instance = nullptr;
}

CaptureController* CaptureController::getInstance (AppModel* model, juce::ActionListener* listener)
{
    if (instance == nullptr)
        instance = new CaptureController (model, listener);

    return instance;
}

CaptureController* CaptureController::getInstanceWithoutCreating()
{
    return instance;
}

void CaptureController::deleteInstance()
{
    if (instance != nullptr)
    {
        instance->stopCapture();
        delete instance;
    }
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
    // A second start while a run is active (a double click, Test during a calibration) is refused.
    if (running || modelRef == nullptr)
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
    s.generation = ++generation;
    s.firstTrackNumber = firstFreeTrackNumber (model->getNumTracksAdded() + 1);

    // The previous run's file was listed by its stop: forget it, so that it is never listed again.
    if (auto* writer = RecordingWriter::getInstance ({}, -1, 0))
    {
        writer->closeFile();
        writer->setFileName ({});
    }

    if (model->recordState() <= RecordState::trackStarted || record)
    {
        const int tracks = model->getNumTracks(), added = model->getNumTracksAdded();
        const int n = firstFreeTrackNumber (tracks > added ? tracks : added + 1);
        auto* writer = RecordingWriter::getInstance (model->getDestDir(), n, rate);
        writer->closeFile();
        writer->setSampleRate (rate);
        writer->reserve (bufferSize);
    }

    model->recordState() = RecordState::awaitingFirstTrack;

    if (callback == nullptr)
        callback = std::make_unique<CaptureCallback> (state.get());

    callback->setStreamFormat (rate, bufferSize);

    // Room for the preview samples of a few meter ticks, so that the audio thread never allocates for them.
    model->reservePreviewSamples (rate * 2);

    s.runState = CaptureRunState::running;

    // Installing runs the callback's about-to-start on this thread, which rebuilds its filters.
    model->setInstalledCallback (nullptr);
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
    if (! running || state == nullptr)
        return;

    int current = state->runState.load();

    do
    {
        if (current != CaptureRunState::running && current != CaptureRunState::stopRequested)
            return;
    } while (! state->runState.compare_exchange_weak (current, CaptureRunState::stopped));

    // Removing the callback waits for a block in progress and makes the callback drop its filters; from here on
    // this thread alone uses the writer. A model that is gone took the callback off its device itself.
    if (modelRef != nullptr)
        modelRef->setInstalledCallback (nullptr);

    // The blocks the callback held back belong to the open track; then the writer finishes the file once all of
    // it is on disk and lists it.
    if (auto* writer = RecordingWriter::getInstance ({}, -1, 0))
    {
        if (recordToFile && callback != nullptr)
            callback->flushHeldBlocks (*writer);

        writer->closeFile();
    }

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        finishStop();
    else
        postFromWorker (Event::finishStop);
}

void CaptureController::finishStop()
{
    // Whatever the callback and the writer handed over comes first, then "END".
    deliverPendingEvents();
    handleEvent (Event::finishStop, 0, {});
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
bool CaptureController::postEvent (Event type, juce::int64 value, const juce::String& path)
{
    const int free = fifo.getFreeSpace();

    // Position reports give way to the events that change files and state when the queue runs full.
    if (free < 1 || (type == Event::trackTimeMessage && free < 256))
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    auto& e = queue[(size_t) (size1 > 0 ? start1 : start2)];
    e.type = type;
    e.value = value;
    e.path = path;
    fifo.finishedWrite (1);
    return true;
}

void CaptureController::postFromWorker (Event type, const juce::String& path)
{
    const juce::ScopedLock sl (workerLock);

    if (instance == nullptr)
        return;

    QueuedEvent e;
    e.type = type;
    e.value = instance->generation;
    e.path = path;
    instance->workerEvents.push_back (e);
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
        case Event::trackTimeMessage:
            sendMessage ("TRACK TIME " + juce::String (value));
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

        case Event::endNotice:
            // The last file is complete and listed before the notice: an unattended rip leaves whole files.
            if (auto* writer = RecordingWriter::getInstance ({}, -1, 0))
                writer->waitUntilWritten();

            deliverPendingEvents();
            Prompts::get().showMessage (Prompts::Icon::warning, "End Capture",
                                        (value & 1) != 0 ? "No more stream detected" : "No stream detected", "ok");
            requestStop ((int) (value >> 1));
            break;

        case Event::writeError:
        {
            // One box per run: what was recorded up to here is kept and listed by the stop.
            requestStop ((int) value);

            if (writeErrorShownFor == (int) value)
                break;

            writeErrorShownFor = (int) value;
            auto file = path;

            if (auto* writer = RecordingWriter::getInstance ({}, -1, 0); writer != nullptr && file.isEmpty())
                file = writer->getFileName();

            const auto text = (modelRef != nullptr ? modelRef->translate ("Error while writing output file")
                                                   : juce::String ("Error while writing output file"))
                              + "\n" + file;
            showErrorMessage (text);
            break;
        }

        case Event::finishStop:
            sendMessage ("END");
            running = false;
            break;

        case Event::serveStop:
            if ((int) value == generation && state != nullptr && state->runState == CaptureRunState::stopRequested)
                stopCapture();
            break;
    }
}
