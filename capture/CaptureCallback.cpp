#include "capture/CaptureCallback.h"

#include "app/AppModel.h"
#include "capture/CaptureController.h"
#include "capture/RecordingWriter.h"

#include <cmath>

std::atomic<int> CaptureCallback::sameTimeCount { 0 };

namespace
{
    std::function<juce::int64()>& clockFunction()
    {
        static std::function<juce::int64()> clock;
        return clock;
    }

    float rmsOf (const float* samples, int n)
    {
        double sum = 0.0;

        for (int i = 0; i < n; ++i)
            sum += (double) samples[i] * (double) samples[i];

        return (float) std::sqrt (sum / n);
    }

    void requestStop (CaptureState& s)
    {
        int expected = CaptureRunState::running;
        s.runState.compare_exchange_strong (expected, CaptureRunState::stopRequested);
    }

    void post (CaptureState& s, CaptureController::Event type, juce::int64 value = 0)
    {
        if (s.controller != nullptr)
            s.controller->postEvent (type, value);
    }
}

CaptureCallback::CaptureCallback (CaptureState* s) : state (s)
{
    if (state != nullptr && state->model != nullptr)
        if (auto* device = state->model->getDeviceManager().getCurrentAudioDevice())
            setStreamFormat ((int) device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
}

CaptureCallback::~CaptureCallback()
{
    deleteFilters();
}

void CaptureCallback::setClock (std::function<juce::int64()> clock)
{
    clockFunction() = std::move (clock);
}

juce::int64 CaptureCallback::now()
{
    auto& clock = clockFunction();
    return clock ? clock() : juce::Time::currentTimeMillis();
}

void CaptureCallback::setStreamFormat (int rate, int blockSize)
{
    sampleRate = rate;
    maxBlockSize = juce::jmax (maxBlockSize, blockSize);
}

void CaptureCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The rate is the one the run started with; the buffer size only sizes the work buffers.
    if (device != nullptr)
        maxBlockSize = juce::jmax (maxBlockSize, device->getCurrentBufferSizeSamples());

    setUpFilters (sampleRate);
}

void CaptureCallback::setUpFilters (int rate)
{
    const auto highPass = juce::IIRCoefficients::makeHighPass ((double) rate, 50.0);
    rumbleLeft = std::make_unique<juce::IIRFilter>();
    rumbleRight = std::make_unique<juce::IIRFilter>();
    rumbleLeft->setCoefficients (highPass);
    rumbleRight->setCoefficients (highPass);

    riaaLeft = std::make_unique<RiaaFilter>();
    riaaRight = std::make_unique<RiaaFilter>();

    for (auto* riaa : { riaaLeft.get(), riaaRight.get() })
    {
        riaa->setSampleRate ((float) rate);
        riaa->setMode (1);
        riaa->computeCoefficients();
        riaa->reset();
    }

    echoWritten = false;
    lastCallbackTime = now();
    stopped = false;

    // A device that restarts during a run (a changed setting, a server that came back) goes on with the run: its
    // calibration, its place in the track and the blocks held in a gap stay. Blocks larger than the buffers made
    // for the run go through in parts.
    if (state != nullptr && state->generation == preparedGeneration)
        return;

    preparedGeneration = state != nullptr ? state->generation : 0;
    calibrationRemaining = -1;
    work.setSize (2, juce::jmax (1, maxBlockSize), false, true, false);

    if (state != nullptr)
        cutter.start (state->sampleRate, state->bufferSize);

    heldCapacity = cutter.getLeadBlocks();
    heldAudio.setSize (2, juce::jmax (1, heldCapacity * work.getNumSamples()), false, true, false);
    heldSizes.allocate ((size_t) juce::jmax (1, heldCapacity), true);

    // Touched now, so that holding a block never meets a page the system has yet to map.
    for (int c = 0; c < heldAudio.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (heldAudio.getWritePointer (c), 0.0f, heldAudio.getNumSamples());
    heldFirst = heldCount = 0;
    trackBegun = false;
    gapEndFrames = -1;

    if (state != nullptr && state->writer != nullptr)
        state->writer->reserve (juce::jmax (1, maxBlockSize));

    echoWritten = false;
    lastCallbackTime = now();
    stopped = false;
}

void CaptureCallback::audioDeviceStopped()
{
    deleteFilters();
}

void CaptureCallback::deleteFilters()
{
    rumbleLeft.reset();
    rumbleRight.reset();
    riaaLeft.reset();
    riaaRight.reset();
}

void CaptureCallback::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                        float* const* outputs, int numOutputs, int numSamples,
                                                        const juce::AudioIODeviceCallbackContext&)
{
    const juce::ScopedNoDenormals noDenormals;

    auto silenceOutputs = [&]
    {
        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], numSamples);
    };

    if (stopped || state == nullptr || state->model == nullptr || rumbleLeft == nullptr)
    {
        silenceOutputs();
        return;
    }

    // A device whose blocks come more than ten times in a row within one millisecond has no real stream.
    const auto t = now();
    sameTimeCount = (t == lastCallbackTime) ? sameTimeCount + 1 : 0;
    lastCallbackTime = t;

    if (sameTimeCount > 10)
    {
        post (*state, CaptureController::Event::clearDeviceState);
        stopped = true;

        if (state->recordToFile)
            requestStop (*state);

        post (*state, CaptureController::Event::errorMessage);
        silenceOutputs();
        return;
    }

    const float* left = nullptr;
    const float* right = nullptr;
    int leftIndex = -1;

    for (int c = 0; c < numInputs && left == nullptr; ++c)
        if (inputs[c] != nullptr)
        {
            left = inputs[c];
            leftIndex = c;
        }

    if (numInputs >= 2)
    {
        for (int c = leftIndex + 1; c < numInputs && right == nullptr; ++c)
            if (left != nullptr && inputs[c] != nullptr)
                right = inputs[c];
    }
    else
    {
        right = left;
    }

    if (left == nullptr || right == nullptr)
    {
        silenceOutputs();
        return;
    }

    // Blocks larger than the prepared buffers (a device that changed its block size) go through in parts.
    const int chunk = work.getNumSamples();

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = juce::jmin (chunk, numSamples - start);
        float* chunkOutputs[32] = {};
        const int outs = juce::jmin (numOutputs, 32);

        for (int c = 0; c < outs; ++c)
            chunkOutputs[c] = outputs[c] != nullptr ? outputs[c] + start : nullptr;

        processBlock (left + start, right + start, numInputs, chunkOutputs, outs, n);

        for (int c = outs; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c] + start, n);

        if (stopped)
        {
            for (int c = 0; c < numOutputs; ++c)
                if (outputs[c] != nullptr && start + n < numSamples)
                    juce::FloatVectorOperations::clear (outputs[c] + start + n, numSamples - start - n);
            break;
        }
    }
}

void CaptureCallback::processBlock (const float* inLeft, const float* inRight, int numInputs, float* const* outputs,
                                    int numOutputs, int n)
{
    auto& s = *state;
    auto& model = *s.model;
    const bool twoInputs = numInputs >= 2;

    // The device's arrays belong to the device (on JACK to other clients): filter copies of them.
    float* left = work.getWritePointer (0);
    float* right = twoInputs ? work.getWritePointer (1) : left;
    juce::FloatVectorOperations::copy (left, inLeft, n);

    if (twoInputs)
        juce::FloatVectorOperations::copy (right, inRight, n);

    const float rmsLeft = rmsOf (left, n);
    const float rmsRight = twoInputs ? rmsOf (right, n) : rmsLeft;

    if (model.isRumbleFilterOn())
    {
        rumbleLeft->processSamples (left, n);

        if (twoInputs)
            rumbleRight->processSamples (right, n);
    }

    if (! model.getPreamp())
    {
        riaaLeft->processInPlace (left, n);

        if (twoInputs)
            riaaRight->processInPlace (right, n);
    }

    // What the file gets reaches full scale (the 16-bit conversion clips): the clip light comes on, whatever the
    // level before the filters shows.
    auto peakOf = [n] (const float* samples)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples, n);
        return juce::jmax (-range.getStart(), range.getEnd());
    };

    if ((double) juce::jmax (peakOf (left), twoInputs ? peakOf (right) : 0.0f) * 32767.0 >= 32766.5)
        model.noteClipping();

    // Echo to outputs 0 and 1; every other output, and all of them without echo, get silence.
    const bool echo = numOutputs >= 1 && model.isEchoOn();

    for (int c = 0; c < numOutputs; ++c)
    {
        if (outputs[c] == nullptr)
            continue;

        if (echo && c < 2)
            juce::FloatVectorOperations::copy (outputs[c], c == 0 ? left : right, n);
        else
            juce::FloatVectorOperations::clear (outputs[c], n);
    }

    echoWritten = echo;

    model.addPreviewSamples (left, n);
    model.setLevels (rmsLeft, rmsRight);

    const float average = (rmsLeft + rmsRight) * 0.5f;
    const float level = average * 80.0f;

    // Calibration: the threshold becomes 5 above the loudest block level of five seconds of input.
    if (model.exchangeCalibrationRequest (false))
    {
        model.beginCalibration();
        calibrationRemaining = (juce::int64) sampleRate * 5;
        calibratedThreshold = model.getThreshold();
    }

    if (calibrationRemaining > 0)
    {
        calibrationRemaining -= n;

        if ((double) calibratedThreshold - 5.0 < (double) level)
        {
            calibratedThreshold = (int) std::floor (level) + 5;
            post (s, CaptureController::Event::setThreshold, calibratedThreshold);
        }
    }
    else if (model.isCalibrating())
    {
        model.endCalibration();
        requestStop (s);
    }

    if (s.recordToFile)
        record (left, right, n, level);
}

void CaptureCallback::record (const float* left, const float* right, int n, float level)
{
    auto& s = *state;
    auto& model = *s.model;
    auto* writer = s.writer;

    if (writer == nullptr)
        return;

    const auto step =
        cutter.step (s, model.recordState(), level, model.getThreshold(), n, model.takeNextTrackRequest());
    [[maybe_unused]] const int chunk = work.getNumSamples(); // checked by an assertion only

    if (step.firstTrack)
    {
        writer->setTrackNumber (s.firstTrackNumber);
        trackBegun = true;
    }

    if (step.nextFile)
        writer->addToTrackNumber (1); // the writer finishes and lists the previous file

    // After the number: the page names the file of the track that begins.
    if (step.trackMessage)
        post (s, CaptureController::Event::trackMessage);

    if (step.firstTrack || step.nextFile)
        gapEndFrames = -1;

    // The silence passed the minimum gap: a run that ends in it ends the file here.
    if (step.staled)
        gapEndFrames = writer->getSamplesQueued();

    bool written = true;

    if (step.heldToFile)
        written = writeHeld (*writer, heldCount);

    if (step.releaseOldest)
        written = writeHeld (*writer, 1) && written;

    if (step.dropOldest && heldCount > 0)
    {
        heldFirst = (heldFirst + 1) % heldCapacity;
        --heldCount;
    }

    if (step.dropHeld)
        heldFirst = heldCount = 0;

    if (step.destination == TrackCutter::Destination::file)
    {
        written = writer->write (left, right, n) && written;
    }
    else if (step.destination == TrackCutter::Destination::hold)
    {
        jassert (n <= chunk);
        holdBlock (left, right, n);
    }

    if (! written)
    {
        // The disk is more than the FIFO behind: stop rather than drop audio silently; what was handed over so far
        // is written, kept and listed.
        stopForWriteError();
        return;
    }

    // Where the recording stands inside its track, for the status line: -1 once the track has ended.
    s.trackSamples = s.trackBlocks > 0 ? (juce::int64) writer->getSamplesQueued() : -1;

    if (step.staled)
        post (s, CaptureController::Event::staledMessage);

    if (step.endOfRun)
    {
        // From here on the callback hands nothing over: the controller has the last file finished, then shows the
        // notice.
        stopped = true;
        stopped = true;
        writer->endFile (gapEndFrames); // finished at the end of its minimum gap, before the notice
        post (s, CaptureController::Event::endOfRun, ((juce::int64) s.generation << 1) | (step.anySound ? 1 : 0));
    }
}

void CaptureCallback::holdBlock (const float* left, const float* right, int n)
{
    if (heldCapacity <= 0 || heldCount >= heldCapacity)
        return;

    const int slot = (heldFirst + heldCount) % heldCapacity;
    const int offset = slot * work.getNumSamples();
    heldAudio.copyFrom (0, offset, left, n);
    heldAudio.copyFrom (1, offset, right, n);
    heldSizes[slot] = n;
    ++heldCount;
}

bool CaptureCallback::writeHeld (RecordingWriter& writer, int count)
{
    bool ok = true;

    for (int i = 0; i < count && heldCount > 0; ++i)
    {
        const int offset = heldFirst * work.getNumSamples();
        ok = writer.write (heldAudio.getReadPointer (0, offset), heldAudio.getReadPointer (1, offset),
                           heldSizes[heldFirst])
             && ok;
        heldFirst = (heldFirst + 1) % heldCapacity;
        --heldCount;
    }

    return ok;
}

void CaptureCallback::flushHeldBlocks (RecordingWriter& writer)
{
    // Only the held blocks of a run whose first track began belong to a file (the model may be gone by now).
    if (trackBegun)
        writeHeld (writer, heldCount);

    heldFirst = heldCount = 0;
}

void CaptureCallback::stopForWriteError()
{
    stopped = true;
    requestStop (*state);
    post (*state, CaptureController::Event::writeError, state->generation);
}
