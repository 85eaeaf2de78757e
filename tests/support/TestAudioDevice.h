#pragma once

#include <JuceHeader.h>
#include <deque>
#include <functional>

/*  An audio device for tests: it delivers the input blocks a test prepares, of any size and at any rate, on a
    device thread of its own through JUCE's real device-manager path (add/remove callback, about-to-start,
    stopped), records what the callback writes to its outputs, and keeps a millisecond clock that advances by each
    block's duration or by a step the test sets (0 freezes it).

    Use:
        AppModel model;
        auto* device = testing_support::installTestDevice (model.getDeviceManager(), { 2, 2, 44100.0, 512 });
        CaptureCallback::setClock (device->clock());          // the capture's stream guard reads this clock
        ... start a capture or a player ...
        device->queueSignal (testing_support::makeTone (2, 44100, 440.0, 44100.0), 512);
        device->waitUntilDelivered();                       // every queued block went through the callback
        auto out = device->getRecordedOutput();             // what the callback wrote to the outputs

    Blocks queued while no callback is installed wait until the device runs with one. */
namespace testing_support
{
    struct TestDeviceSettings
    {
        int numInputs = 2;
        int numOutputs = 2;
        double sampleRate = 44100.0;
        int bufferSize = 512;
    };

    class TestAudioDevice : public juce::AudioIODevice, private juce::Thread
    {
    public:
        TestAudioDevice (const juce::String& name, const TestDeviceSettings& settings);
        ~TestAudioDevice() override;

        //==============================================================================
        /** Queues one block of input (one channel per device input; fewer channels are padded with silence). */
        void queueBlock (const juce::AudioBuffer<float>& input);
        /** Queues a signal cut into blocks of the given size (0: the current buffer size); the last one may be
            shorter. */
        void queueSignal (const juce::AudioBuffer<float>& signal, int blockSize = 0);
        /** Queues silence of the given length in blocks of the given size. */
        void queueSilence (int numFrames, int blockSize = 0);
        /** Waits until every queued block was delivered. */
        bool waitUntilDelivered (int timeoutMs = 20000);
        int getNumBlocksDelivered() const { return blocksDelivered; }
        int getNumBlocksQueued() const;
        /** Blocks whose input arrays the callback wrote to (they belong to the device). */
        int getNumInputBlocksChanged() const { return inputBlocksChanged; }

        /** Called on the device thread before each block with its index (0 for the first block delivered). */
        void setBlockHook (std::function<void (int blockIndex)> hook);

        /** Delivers a null pointer for this input channel. */
        void setNullInputChannel (int channel) { nullInput = channel; }
        /** The value the output buffers hold before the callback runs (what a callback leaves untouched). */
        void setOutputPrefill (float value) { outputPrefill = value; }
        /** Outputs of every delivered block, concatenated (recording is on from the start). */
        juce::AudioBuffer<float> getRecordedOutput() const;
        void clearRecordedOutput();
        void setRecordOutput (bool shouldRecord) { recordOutput = shouldRecord; }

        //==============================================================================
        /** The clock reading of the block being delivered, in milliseconds. */
        juce::int64 getClockMs() const { return (juce::int64) clockMs.load(); }
        /** Milliseconds the clock advances per block; negative (the default): the block's duration; 0 freezes. */
        void setClockStepMs (double step) { clockStep = step; }
        /** The clock as a function, for the code under test. */
        std::function<juce::int64()> clock()
        {
            return [this] { return getClockMs(); };
        }

        //==============================================================================
        juce::StringArray getOutputChannelNames() override;
        juce::StringArray getInputChannelNames() override;
        juce::Array<double> getAvailableSampleRates() override;
        juce::Array<int> getAvailableBufferSizes() override;
        int getDefaultBufferSize() override { return settings.bufferSize; }
        juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                           double sampleRate, int bufferSizeSamples) override;
        void close() override;
        bool isOpen() override { return opened; }
        void start (juce::AudioIODeviceCallback* callback) override;
        void stop() override;
        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return currentBufferSize; }
        double getCurrentSampleRate() override { return currentRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        void run() override;
        void deliver (juce::AudioBuffer<float>& block);

        TestDeviceSettings settings;
        bool opened = false;
        double currentRate;
        int currentBufferSize;
        juce::BigInteger activeInputs, activeOutputs;

        juce::CriticalSection callbackLock, queueLock, outputLock;
        juce::AudioIODeviceCallback* callback = nullptr;
        std::deque<juce::AudioBuffer<float>> blocks;
        juce::WaitableEvent blockQueued, blockDone;
        std::atomic<int> blocksDelivered { 0 }, inFlight { 0 }, inputBlocksChanged { 0 };
        std::function<void (int)> blockHook;

        int nullInput = -1;
        float outputPrefill = 0.25f;
        std::atomic<bool> recordOutput { true };
        juce::AudioBuffer<float> recorded;
        int recordedFrames = 0;

        std::atomic<double> clockMs { 1000000.0 };
        std::atomic<double> clockStep { -1.0 };
    };

    /** The device type "Test" with one device named "Test device". */
    class TestAudioDeviceType : public juce::AudioIODeviceType
    {
    public:
        explicit TestAudioDeviceType (const TestDeviceSettings& settings);

        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
        int getDefaultDeviceIndex (bool) const override { return 0; }
        int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
        bool hasSeparateInputsAndOutputs() const override { return false; }
        juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                           const juce::String& inputDeviceName) override;

    private:
        TestDeviceSettings settings;
    };

    /** Registers the test type with the manager (once), makes it current and opens its device with every input and
        output channel at the settings' rate and buffer size. Returns the open device. */
    TestAudioDevice* installTestDevice (juce::AudioDeviceManager& manager, const TestDeviceSettings& settings = {});
}
