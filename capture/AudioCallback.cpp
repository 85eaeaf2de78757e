#include "capture/AudioCallback.h"

#include "app/AppModel.h"
#include "capture/Audio.h"
#include "capture/RecordingWriter.h"

#include <cmath>

std::atomic<int> AudioCallback::sameTimeCount { 0 };

namespace
{
    // The function-local static exists from its first use, whatever the order of static
    // initialisation, and is empty until a clock is set.
    std::function<juce::int64()>& clockFunction()
    {
        static std::function<juce::int64()> clock;
        return clock;
    }

    // Root mean square, summed in double to keep precision over long blocks. n must be at least 1,
    // which the chunk loop ensures. Samples 0.3 and 0.4 give sqrt (0.25 / 2), about 0.354.
    float rmsOf (const float* samples, int n)
    {
        double sum = 0.0;

        for (int i = 0; i < n; ++i)
            sum += (double) samples[i] * (double) samples[i];

        return (float) std::sqrt (sum / n);
    }

    void requestStop (CaptureState& s)
    {
        // The exchange succeeds from running alone, so a run that is already stopped is not
        // reopened as a stop request. The controller's watcher thread polls this state and has the
        // stop made on the message thread.
        int expected = CaptureRunState::running;
        s.runState.compare_exchange_strong (expected, CaptureRunState::stopRequested);
    }

    void post (Audio::Event type, juce::int64 value = 0, const juce::String& path = {})
    {
        if (auto* audio = Audio::getInstanceWithoutCreating())
            audio->postEvent (type, value, path);
    }
}

AudioCallback::AudioCallback (CaptureState* s) : state (s)
{
    if (state != nullptr && state->model != nullptr)
        if (auto* device = state->model->getDeviceManager().getCurrentAudioDevice())
            setStreamFormat ((int) device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
}

AudioCallback::~AudioCallback()
{
    deleteFilters();
}

// The clock is shared by all instances; an empty function brings the system time back.
void AudioCallback::setClock (std::function<juce::int64()> clock)
{
    clockFunction() = std::move (clock);
}

juce::int64 AudioCallback::now()
{
    auto& clock = clockFunction();
    return clock ? clock() : juce::Time::currentTimeMillis();
}

void AudioCallback::setStreamFormat (int rate, int blockSize)
{
    sampleRate = rate;
    // The size never shrinks, so the work buffers fit the largest block size announced so far.
    maxBlockSize = juce::jmax (maxBlockSize, blockSize);
}

void AudioCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The rate is the one the run started with; the buffer size only sizes the work buffers.
    if (device != nullptr)
        maxBlockSize = juce::jmax (maxBlockSize, device->getCurrentBufferSizeSamples());

    setUpFilters (sampleRate);
}

void AudioCallback::setUpFilters (int rate)
{
    calibrationRemaining = -1;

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

    work.setSize (2, juce::jmax (1, maxBlockSize), false, true, false);

    if (auto* writer = RecordingWriter::getInstance ({}, -1, 0))
        writer->reserve (juce::jmax (1, maxBlockSize));

    echoWritten = false;
    lastCallbackTime = now();
    stopped = false;
}

void AudioCallback::audioDeviceStopped()
{
    deleteFilters();
}

// The missing filters make a later callback output silence. The held blocks stay, because a stop
// flushes them after the callback has been removed.
void AudioCallback::deleteFilters()
{
    rumbleLeft.reset();
    rumbleRight.reset();
    riaaLeft.reset();
    riaaRight.reset();
}

void AudioCallback::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                      int numOutputs, int numSamples,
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
    // A block with the same time as the one before counts up, a different time starts again at 0.
    // The eleventh repeat in a row trips the check below.
    sameTimeCount = (t == lastCallbackTime) ? sameTimeCount + 1 : 0;
    lastCallbackTime = t;

    if (sameTimeCount > 10)
    {
        post (Audio::Event::clearDeviceState);
        stopped = true;

        if (state->recordToFile)
            requestStop (*state);

        post (Audio::Event::errorMessage);
        silenceOutputs();
        return;
    }

    const float* left = nullptr;
    const float* right = nullptr;
    int leftIndex = -1;

    // The first non-null input becomes left and the next one right, so active inputs 2 and 5 form
    // the pair. A device with a single input feeds both sides from it.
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

    // With a 512-sample work buffer, a block of 1200 goes through as 512, 512 and 176.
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

        // Recording can stop in the middle of a block; the outputs after the current chunk have
        // not been filled yet and are silenced here.
        if (stopped)
        {
            for (int c = 0; c < numOutputs; ++c)
                if (outputs[c] != nullptr && start + n < numSamples)
                    juce::FloatVectorOperations::clear (outputs[c] + start + n, numSamples - start - n);
            break;
        }
    }
}

void AudioCallback::processBlock (const float* inLeft, const float* inRight, int numInputs, float* const* outputs,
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
            post (Audio::Event::setThreshold, calibratedThreshold);
        }
    }
    else if (model.isCalibrating())
    {
        model.endCalibration();
        requestStop (s);
    }

    if (! s.recordToFile)
        return;

    auto* writer = RecordingWriter::getInstance ({}, -1, 0);

    if (writer == nullptr)
        return;

    auto& recordState = model.recordState();

    if ((float) model.getThreshold() > level)
    {
        ++s.silentBlocks;
    }
    else
    {
        s.silentBlocks = 0;
        s.soundSeen = true;
        s.soundSamples += n;

        if (s.trackBlocks == 0)
        {
            post (Audio::Event::trackMessage);

            if (recordState == RecordState::trackStarted)
            {
                if (writer->getFileName().isNotEmpty())
                {
                    writer->addToTrackNumber (1);
                    post (Audio::Event::addTrack, 0, writer->getFileName());
                }
            }
            else if (writer->getTrackNumber() != s.firstTrackNumber)
            {
                writer->setTrackNumber (s.firstTrackNumber);
                writer->closeFile();
            }

            recordState = RecordState::trackStarted;
        }

        ++s.trackBlocks;
    }

    // A split by the user is served only inside a track whose file is open.
    if (model.takeNextTrackRequest() && s.trackBlocks > 0 && writer->hasOpenFile()
        && writer->getFileName().isNotEmpty())
    {
        writer->addToTrackNumber (1);
        post (Audio::Event::addTrack, 0, writer->getFileName());
        post (Audio::Event::trackMessage);
    }

    if (recordState == RecordState::trackStarted && s.silentBlocks <= s.minSilenceBlocks)
    {
        post (Audio::Event::trackTimeMessage, writer->getSamplesWritten());

        if (! writer->write (left, right, n))
        {
            // Recording into nothing is worse than stopping: stop the run and tell the user once.
            stopped = true;
            requestStop (s);
            post (Audio::Event::writeError, s.generation, writer->getFileName());
            return;
        }
    }
    else if (s.soundSeen)
    {
        post (Audio::Event::staledMessage);
        s.trackBlocks = 0;
        s.soundSeen = false;
    }

    if (s.silentBlocks > s.silenceLengthBlocks)
    {
        stopped = true;
        s.silentBlocks = 0;
        post (Audio::Event::endNotice, ((juce::int64) s.generation << 1) | (s.soundSamples > 0 ? 1 : 0));
    }
}
