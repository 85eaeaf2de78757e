#include "capture/AudioReader.h"

#include "app/AppModel.h"

AudioReader::AudioReader (AppModel* m) : model (m)
{
    // From now on the capture callback gets no more blocks.
    model->setInstalledCallback (nullptr);
    transport = std::make_unique<juce::AudioTransportSource>();
}

AudioReader::~AudioReader()
{
    if (prepared)
    {
        if (transport->isPlaying())
        {
            transport->stop();
            transport->releaseResources();
        }

        if (model->getInstalledCallback() == this)
            model->setInstalledCallback (nullptr);

        transport->setSource (nullptr);
        readerSource.reset();
        reader = nullptr;
        player->setSource (nullptr);
        player.reset();
        prepared = false;
    }

    readAheadThread.stopThread (2000);
    transport.reset();
    formatManager.reset();
}

void AudioReader::play (const juce::File& file, double startPosition)
{
    if (! prepared)
    {
        player = std::make_unique<juce::AudioSourcePlayer>();
        formatManager = std::make_unique<juce::AudioFormatManager>();
        player->setSource (transport.get());
        formatManager->registerBasicFormats();
        prepared = true;
    }

    if (transport->isPlaying())
    {
        transport->stop();
        transport->releaseResources();
    }

    // Only a file that the checked opener accepts is played: a FIFO, a device or a broken header never reaches
    // the read-ahead thread.
    input = CheckedAudioInput::open (file, *formatManager);
    reader = input.releaseReader();

    if (reader != nullptr)
    {
        transport->setSource (nullptr);
        readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    }

    if (reader != nullptr && readerSource != nullptr)
    {
        sampleRate = reader->sampleRate;
        readAheadThread.startThread();

        // The rate to convert from is given only when it differs from the device's: a converter at ratio 1 reads
        // a few samples ahead, which would shift the reported position, and with it pause and resume.
        auto* device = model->getDeviceManager().getCurrentAudioDevice();
        const bool sameRate = device != nullptr && device->getCurrentSampleRate() == sampleRate;
        transport->setSource (readerSource.get(), 32768, &readAheadThread, sameRate ? 0.0 : sampleRate);
    }

    transport->setPosition (0.0);

    model->setInstalledCallback (this);

    if (startPosition != 0.0)
        transport->setNextReadPosition ((juce::int64) startPosition);

    transport->start();
}

void AudioReader::togglePause()
{
    if (pausedPosition < 0.0)
    {
        pausedPosition = transport != nullptr ? (double) transport->getNextReadPosition() : 0.0;

        if (transport != nullptr)
            transport->stop();
    }
    else
    {
        if (transport != nullptr)
        {
            transport->setNextReadPosition ((juce::int64) pausedPosition);
            transport->start();
        }

        pausedPosition = -1.0;
    }
}

void AudioReader::stop()
{
    if (transport != nullptr)
    {
        transport->stop();
        transport->releaseResources();
    }
}

void AudioReader::releaseResources()
{
    if (transport != nullptr)
        transport->releaseResources();
}

void AudioReader::setPlayPosition (double samplePosition)
{
    if (transport != nullptr)
        transport->setNextReadPosition ((juce::int64) samplePosition);
}

double AudioReader::getTotalLength() const
{
    return transport != nullptr ? (double) transport->getTotalLength() : 0.0;
}

int AudioReader::getPlayPosition() const
{
    return transport != nullptr ? (int) transport->getNextReadPosition() : 0;
}

bool AudioReader::isPlaying() const
{
    // A file that came up short while playing (cut, or holding less than its header says) plays silence from
    // there: that is the end of it.
    return transport != nullptr && transport->isPlaying() && ! (reader != nullptr && input.readFailed());
}

//==============================================================================
void AudioReader::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                    float* const* outputChannelData, int numOutputChannels,
                                                    int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    if (player != nullptr)
        player->audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData,
                                                  numOutputChannels, numSamples, context);
}

void AudioReader::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (player != nullptr)
        player->audioDeviceAboutToStart (device);
}

void AudioReader::audioDeviceStopped()
{
    if (player != nullptr)
        player->audioDeviceStopped();
}
