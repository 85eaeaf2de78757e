#include "capture/TrackPlayer.h"

#include "app/AppModel.h"

TrackPlayer::TrackPlayer (AppModel* m) : model (m)
{
    transport = std::make_unique<juce::AudioTransportSource>();
}

TrackPlayer::~TrackPlayer()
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
        readAhead.reset();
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

void TrackPlayer::play (const juce::File& file, double startPosition)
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
        readAhead.reset();
        readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    }

    if (reader != nullptr && readerSource != nullptr)
    {
        sampleRate = reader->sampleRate;
        readAheadThread.startThread();

        // The rate to convert from is given only when it differs from the device's: a converter at ratio 1 reads
        // a few samples ahead, which would shift the reported position, and with it pause and resume.
        auto* device = model->getDeviceManager().getCurrentAudioDevice();
        const bool sameRate = device == nullptr || device->getCurrentSampleRate() == sampleRate;
        deviceRate = sameRate ? 0.0 : device->getCurrentSampleRate();
        // The read-ahead is the transport's usual one, built here so that waitForReadAhead can ask it.
        readAhead = std::make_unique<juce::BufferingAudioSource> (readerSource.get(), readAheadThread, false,
                                                                  readAheadFrames, 2);
        transport->setSource (readAhead.get(), 0, nullptr, sameRate ? 0.0 : sampleRate);
    }

    transport->setPosition (0.0);
    positionBase = 0;
    framesPlayed = 0;

    model->setInstalledCallback (this);

    if (startPosition != 0.0)
        seekTo ((juce::int64) startPosition);

    transport->start();
}

void TrackPlayer::togglePause()
{
    if (pausedPosition < 0.0)
    {
        pausedPosition = (double) getPlayPosition();

        if (transport != nullptr)
            transport->stop();
    }
    else
    {
        if (transport != nullptr)
        {
            seekTo ((juce::int64) pausedPosition);
            transport->start();
        }

        pausedPosition = -1.0;
    }
}

void TrackPlayer::stop()
{
    if (transport != nullptr)
    {
        transport->stop();
        transport->releaseResources();
    }
}

void TrackPlayer::releaseResources()
{
    if (transport != nullptr)
        transport->releaseResources();
}

void TrackPlayer::setPlayPosition (double samplePosition)
{
    if (transport != nullptr)
        seekTo ((juce::int64) samplePosition);
}

void TrackPlayer::seekTo (juce::int64 filePosition)
{
    positionBase = filePosition;
    framesPlayed = 0;

    if (deviceRate <= 0.0)
    {
        transport->setNextReadPosition (filePosition);
        return;
    }

    // The transport takes device samples and converts them back to file samples, truncating: the first device
    // position that lands on the file sample.
    auto devicePosition = (juce::int64) std::floor ((double) filePosition * deviceRate / sampleRate);

    while ((juce::int64) ((double) devicePosition * sampleRate / deviceRate) < filePosition)
        ++devicePosition;

    transport->setNextReadPosition (devicePosition);
}

bool TrackPlayer::waitForReadAhead (int numFrames, int timeoutMs)
{
    if (readAhead == nullptr)
        return false;

    const juce::AudioSourceChannelInfo next (nullptr, 0, juce::jlimit (1, readAheadFrames / 2, numFrames));
    return readAhead->waitForNextAudioBlockReady (next, (juce::uint32) juce::jmax (0, timeoutMs));
}

double TrackPlayer::getTotalLength() const
{
    return reader != nullptr && readerSource != nullptr ? (double) reader->lengthInSamples : 0.0;
}

int TrackPlayer::getPlayPosition() const
{
    if (transport == nullptr || reader == nullptr)
        return 0;

    const double played =
        deviceRate > 0.0 ? (double) framesPlayed.load() * sampleRate / deviceRate : (double) framesPlayed.load();
    const auto position = positionBase + (juce::int64) (played + 1.0e-6);
    return (int) juce::jmin (position, juce::jmax (positionBase, (juce::int64) reader->lengthInSamples));
}

bool TrackPlayer::isPlaying() const
{
    // A file that came up short while playing (cut, or holding less than its header says) plays silence from
    // there: that is the end of it.
    return transport != nullptr && transport->isPlaying() && ! (reader != nullptr && input.readFailed());
}

//==============================================================================
void TrackPlayer::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                    float* const* outputChannelData, int numOutputChannels,
                                                    int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    if (player == nullptr)
        return;

    // A block counts when the transport plays it (not the fade-out block after a stop).
    const bool counts = transport->isPlaying();
    player->audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                                              numSamples, context);

    if (counts)
        framesPlayed += numSamples;
}

void TrackPlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (player != nullptr)
        player->audioDeviceAboutToStart (device);
}

void TrackPlayer::audioDeviceStopped()
{
    if (player != nullptr)
        player->audioDeviceStopped();
}
