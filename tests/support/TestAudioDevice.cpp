/*
 * Plays the part of a sound card: a thread of its own takes queued input blocks, hands them to the
 * installed callback and records the outputs. open() starts the thread, start() installs the
 * callback, and the queue functions add work at any time; a block leaves the queue only while a
 * callback is installed. callbackLock guards the callback and the hook, queueLock the queue and
 * outputLock the recording. Where two are held together, callbackLock is taken before another, and
 * that order must stay to avoid a deadlock.
 */
#include "support/TestAudioDevice.h"

namespace testing_support
{
    TestAudioDevice::TestAudioDevice (const juce::String& deviceName, const TestDeviceSettings& s)
        : juce::AudioIODevice (deviceName, "Test"), juce::Thread ("Test audio device"), settings (s),
          currentRate (s.sampleRate), currentBufferSize (s.bufferSize)
    {
    }

    TestAudioDevice::~TestAudioDevice()
    {
        // The thread uses the members below, so it has to end before they are destroyed.
        close();
    }

    juce::StringArray TestAudioDevice::getOutputChannelNames()
    {
        juce::StringArray names;

        for (int i = 0; i < settings.numOutputs; ++i)
            names.add ("Out " + juce::String (i + 1));

        return names;
    }

    juce::StringArray TestAudioDevice::getInputChannelNames()
    {
        juce::StringArray names;

        for (int i = 0; i < settings.numInputs; ++i)
            names.add ("In " + juce::String (i + 1));

        return names;
    }

    juce::Array<double> TestAudioDevice::getAvailableSampleRates()
    {
        juce::Array<double> rates { 8000.0,  11025.0, 16000.0, 22050.0, 32000.0, 44100.0,
                                    48000.0, 64000.0, 88200.0, 96000.0, 192000.0 };
        // The device manager picks from this list and replaces a rate it does not find, so the
        // configured one has to be in it. With 37800 it would sit between 32000 and 44100.
        rates.addIfNotAlreadyThere (settings.sampleRate);
        rates.sort();
        return rates;
    }

    juce::Array<int> TestAudioDevice::getAvailableBufferSizes()
    {
        juce::Array<int> sizes { 64, 128, 256, 441, 512, 1024, 2048, 4096 };
        // Added for the same reason as the sample rate: an unlisted size such as 480 would not be
        // chosen.
        sizes.addIfNotAlreadyThere (settings.bufferSize);
        sizes.sort();
        return sizes;
    }

    juce::String TestAudioDevice::open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate,
                                        int bufferSize)
    {
        // Ends an earlier run first, because the device thread reads the channel masks and the
        // rate set below without a lock.
        close();
        activeInputs = inputs;
        // Clears requested channels the device does not have. With 2 inputs and bits 0 to 3 set,
        // the highest bit is 3, so 4 bits from bit 2 are cleared and bits 0 and 1 stay. An empty
        // mask has highest bit -1, which clears nothing.
        activeInputs.setRange (settings.numInputs, juce::jmax (0, inputs.getHighestBit() + 1), false);
        activeOutputs = outputs;
        activeOutputs.setRange (settings.numOutputs, juce::jmax (0, outputs.getHighestBit() + 1), false);
        currentRate = rate > 0 ? rate : settings.sampleRate;
        currentBufferSize = bufferSize > 0 ? bufferSize : settings.bufferSize;
        opened = true;
        startThread();
        // An empty string means success to JUCE.
        return {};
    }

    void TestAudioDevice::close()
    {
        // The callback is told first, while the thread still runs. The signal then wakes a waiting
        // thread so that it sees the exit request at once. Blocks still queued are kept and stay
        // counted in inFlight, so they are delivered after the next open() and start().
        stop();
        signalThreadShouldExit();
        blockQueued.signal();
        stopThread (5000);
        opened = false;
    }

    void TestAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
    {
        if (newCallback == nullptr || ! opened)
            return;

        // Runs before the callback is installed, so the device thread cannot hand it a block until
        // it has prepared itself. A null callback or a closed device is ignored.
        newCallback->audioDeviceAboutToStart (this);

        {
            const juce::ScopedLock sl (callbackLock);
            callback = newCallback;
        }

        blockQueued.signal();
    }

    void TestAudioDevice::stop()
    {
        juce::AudioIODeviceCallback* old;
        {
            // deliver() holds this lock during the callback, so taking it waits for a block in
            // progress. After the swap no further block reaches the old callback, and
            // audioDeviceStopped can follow outside the lock. A second stop() finds null and tells
            // nobody.
            const juce::ScopedLock sl (callbackLock);
            old = callback;
            callback = nullptr;
        }

        if (old != nullptr)
            old->audioDeviceStopped();
    }

    //==============================================================================
    void TestAudioDevice::queueBlock (const juce::AudioBuffer<float>& input)
    {
        // Even a device without inputs gets one channel, since the block also carries the number
        // of frames. Input channels beyond the device's own are dropped.
        const int channels = juce::jmax (1, settings.numInputs);
        juce::AudioBuffer<float> block (channels, input.getNumSamples());
        block.clear();

        for (int c = 0; c < juce::jmin (channels, input.getNumChannels()); ++c)
            block.copyFrom (c, 0, input, c, 0, input.getNumSamples());

        {
            const juce::ScopedLock sl (queueLock);
            blocks.push_back (std::move (block));
            // Counted under the lock, before the device thread can take the block, so inFlight
            // cannot fall below zero.
            ++inFlight;
        }

        blockQueued.signal();
    }

    void TestAudioDevice::queueSignal (const juce::AudioBuffer<float>& signal, int blockSize)
    {
        if (blockSize <= 0)
            blockSize = currentBufferSize;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            // 1000 frames in blocks of 512 give one block of 512 and one of 488. An empty signal
            // queues nothing.
            const int n = juce::jmin (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> part (signal.getNumChannels(), n);

            for (int c = 0; c < signal.getNumChannels(); ++c)
                part.copyFrom (c, 0, signal, c, start, n);

            queueBlock (part);
        }
    }

    void TestAudioDevice::queueSilence (int numFrames, int blockSize)
    {
        juce::AudioBuffer<float> silence (juce::jmax (1, settings.numInputs), numFrames);
        silence.clear();
        queueSignal (silence, blockSize);
    }

    int TestAudioDevice::getNumBlocksQueued() const
    {
        // Includes the block being delivered at the moment, since the count falls only after
        // deliver() returns.
        return inFlight;
    }

    bool TestAudioDevice::waitUntilDelivered (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (inFlight > 0)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            // The short wait lets the loop look at the deadline even when no block finishes, as
            // when no callback is installed; the result is then false.
            blockDone.wait (20);
        }

        return true;
    }

    void TestAudioDevice::setBlockHook (std::function<void (int)> hook)
    {
        // Waits for a block in progress, so a hook is not replaced while the device thread is
        // running it.
        const juce::ScopedLock sl (callbackLock);
        blockHook = std::move (hook);
    }

    juce::AudioBuffer<float> TestAudioDevice::getRecordedOutput() const
    {
        const juce::ScopedLock sl (outputLock);
        // The recording buffer may be longer than what was recorded, so only recordedFrames are
        // copied. Before the first recording the result is one channel of no frames.
        juce::AudioBuffer<float> copy (juce::jmax (1, recorded.getNumChannels()), recordedFrames);
        copy.clear();

        for (int c = 0; c < recorded.getNumChannels(); ++c)
            copy.copyFrom (c, 0, recorded, c, 0, recordedFrames);

        return copy;
    }

    void TestAudioDevice::clearRecordedOutput()
    {
        const juce::ScopedLock sl (outputLock);
        // Only the count goes back to zero; the storage stays and later blocks overwrite it.
        recordedFrames = 0;
    }

    //==============================================================================
    void TestAudioDevice::run()
    {
        while (! threadShouldExit())
        {
            juce::AudioBuffer<float> block;
            bool have = false;
            {
                const juce::ScopedLock sl (callbackLock);

                if (callback != nullptr)
                {
                    // The queue is looked at only with a callback present, which is how blocks
                    // queued early wait for start().
                    const juce::ScopedLock ql (queueLock);

                    if (! blocks.empty())
                    {
                        block = std::move (blocks.front());
                        blocks.pop_front();
                        have = true;
                    }
                }
            }

            if (! have)
            {
                // Both queueBlock() and start() signal this event. The 20 ms limit also brings the
                // loop back to its exit check.
                blockQueued.wait (20);
                continue;
            }

            deliver (block);
            // Falls only after the output is recorded, so once waitUntilDelivered() returns true
            // the recording holds these blocks.
            --inFlight;
            blockDone.signal();
        }
    }

    void TestAudioDevice::deliver (juce::AudioBuffer<float>& block)
    {
        const int n = block.getNumSamples();
        // Read once, so the test and the sum use the same value even if another thread changes the
        // step in between.
        const double step = clockStep;
        // Moves before the hook and the callback run, so both see the new time. 512 frames at
        // 44100 Hz add about 11.61 ms: from 1000000 the first block reads 1000011 and the second
        // 1000023, because the fraction is kept in the double.
        clockMs = clockMs + (step < 0.0 ? 1000.0 * n / currentRate : step);

        juce::Array<const float*> ins;

        // Only active channels are passed, packed together: with just channel 1 active, the
        // callback finds it at index 0. nullInput refers to the device channel, not to the packed
        // index.
        for (int c = 0; c < settings.numInputs; ++c)
            if (activeInputs[c])
                ins.add (c == nullInput ? nullptr : block.getReadPointer (c));

        const int numOuts = activeOutputs.countNumberOfSetBits();
        // The buffer has at least one channel, but the callback is given numOuts, which may be 0.
        juce::AudioBuffer<float> outs (juce::jmax (1, numOuts), n);

        for (int c = 0; c < outs.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (outs.getWritePointer (c), outputPrefill, n);

        // A copy to compare with afterwards, to catch a callback that writes to its input.
        const juce::AudioBuffer<float> original (block);

        {
            const juce::ScopedLock sl (callbackLock);

            // blocksDelivered rises further down, so the first block has index 0 here.
            if (blockHook)
                blockHook (blocksDelivered);

            if (callback != nullptr)
            {
                const juce::AudioIODeviceCallbackContext context;
                callback->audioDeviceIOCallbackWithContext (ins.getRawDataPointer(), ins.size(),
                                                            outs.getArrayOfWritePointers(), numOuts, n, context);
            }
        }

        for (int c = 0; c < block.getNumChannels(); ++c)
            if (std::memcmp (block.getReadPointer (c), original.getReadPointer (c), sizeof (float) * (size_t) n) != 0)
            {
                ++inputBlocksChanged;
                // A block counts once, however many of its channels were changed.
                break;
            }

        ++blocksDelivered;

        if (recordOutput && numOuts > 0)
        {
            const juce::ScopedLock sl (outputLock);

            // Doubling keeps reallocations few: blocks of 512 give sizes of 512, 1024 and then
            // 2048. Existing audio is kept, and added space is cleared.
            if (recorded.getNumSamples() < recordedFrames + n || recorded.getNumChannels() != numOuts)
                recorded.setSize (numOuts, juce::jmax (recordedFrames + n, recorded.getNumSamples() * 2), true, true);

            for (int c = 0; c < numOuts; ++c)
                recorded.copyFrom (c, recordedFrames, outs, c, 0, n);

            recordedFrames += n;
        }
    }

    //==============================================================================
    TestAudioDeviceType::TestAudioDeviceType (const TestDeviceSettings& s)
        : juce::AudioIODeviceType ("Test"), settings (s)
    {
    }

    juce::StringArray TestAudioDeviceType::getDeviceNames (bool) const
    {
        return { "Test device" };
    }

    juce::AudioIODevice* TestAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                            const juce::String& inputDeviceName)
    {
        const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;
        // The output name wins when both are given. No name at all also means the test device, and
        // an unknown one gives nullptr.
        return name == "Test device" || name.isEmpty() ? new TestAudioDevice ("Test device", settings) : nullptr;
    }

    TestAudioDevice* installTestDevice (juce::AudioDeviceManager& manager, const TestDeviceSettings& settings)
    {
        bool known = false;

        for (auto* type : manager.getAvailableDeviceTypes())
            known = known || type->getTypeName() == "Test";

        // Registered once per manager; a type already there keeps the settings it was created
        // with.
        if (! known)
            manager.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (settings));

        // Comes before the setup, because the manager looks device names up in its current type.
        manager.setCurrentAudioDeviceType ("Test", true);

        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = setup.inputDeviceName = "Test device";
        setup.sampleRate = settings.sampleRate;
        setup.bufferSize = settings.bufferSize;
        // With the default flags on, the manager would replace the channel masks set below with
        // its own choice.
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        setup.inputChannels.clear();
        setup.inputChannels.setRange (0, settings.numInputs, true);
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, settings.numOutputs, true);

        // A non-empty string is the manager's error text, so the caller gets nullptr. On success
        // the device still belongs to the manager and must not be deleted by the caller.
        if (manager.setAudioDeviceSetup (setup, true).isNotEmpty())
            return nullptr;

        return dynamic_cast<TestAudioDevice*> (manager.getCurrentAudioDevice());
    }
}
