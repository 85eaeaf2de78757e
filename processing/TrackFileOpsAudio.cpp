#include "processing/TrackFileOpsAudio.h"

#include "base/SampleConversion.h"

TrackFrameSource::TrackFrameSource (const juce::File& file, double speedFactor)
{
    formatManager.registerBasicFormats();

    if (speedFactor <= 0.0)
        return;

    input = CheckedAudioInput::open (file, formatManager);

    if (! input.isOpen())
        return;

    auto* reader = input.releaseReader(); // the reader source owns it; the input keeps watching its reads
    sourceRate = reader->sampleRate;
    const auto sourceLength = reader->lengthInSamples;
    readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);

    // Source samples consumed per output frame. Each output frame k starts at source position k * step, so the
    // source fills ceil (length / step) frames; the small allowance keeps an exact quotient from rounding up.
    const auto step = sourceRate * speedFactor / trackOutputRate;
    lengthInFrames = (juce::int64) std::ceil ((double) sourceLength / step - 1.0e-6);

    // A resampler pulls the reader source directly: the transport source would zero a stream's last frame when
    // the length is one more than a multiple of the block size, and at a step of 1 the resampler copies exactly.
    resampler = std::make_unique<juce::ResamplingAudioSource> (readerSource.get(), false, 2);
    resampler->setResamplingRatio (step);
    directRead = step == 1.0;
    resampler->prepareToPlay (trackBlockFrames, trackOutputRate);
    readerSource->setNextReadPosition (0);
}

TrackFrameSource::~TrackFrameSource()
{
    if (resampler != nullptr)
        resampler->releaseResources();

    resampler.reset();
    readerSource.reset();
}

bool TrackFrameSource::read (juce::AudioBuffer<float>& block, int start, int numFrames)
{
    if (numFrames <= 0)
        return ! readFailed();

    if (resampler == nullptr)
    {
        block.clear (start, numFrames);
        return false;
    }

    const juce::AudioSourceChannelInfo info (&block, start, numFrames);

    // At a step of exactly one the resampler would only copy, sample by sample: read the source directly.
    if (directRead)
        readerSource->getNextAudioBlock (info);
    else
        resampler->getNextAudioBlock (info);

    return ! input.readFailed();
}

//==============================================================================
TrackWavWriter::~TrackWavWriter()
{
    discard();
}

bool TrackWavWriter::open (const juce::File& target)
{
    discard();
    file = target;
    failed = false;
    output = std::make_unique<VerifiedOutput> (file);
    auto out = output->open();

    if (out == nullptr)
        return false;

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (out.get(), trackOutputRate, 2, 16, {}, 0));

    if (writer == nullptr)
    {
        out.reset();
        file.deleteFile();
        return false;
    }

    out.release(); // the writer owns the stream now
    return true;
}

bool TrackWavWriter::write (const juce::AudioBuffer<float>& block, int start, int numFrames)
{
    if (writer == nullptr || failed)
        return false;

    if (numFrames <= 0)
        return true;

    if (capacity < numFrames)
    {
        samples.malloc ((size_t) numFrames * 2);
        capacity = numFrames;
    }

    int* channels[3] = { samples.get(), samples.get() + capacity, nullptr };
    const auto numSourceChannels = block.getNumChannels();

    for (int c = 0; c < 2; ++c)
    {
        const auto* in = block.getReadPointer (juce::jmin (c, numSourceChannels - 1), start);
        auto* out = channels[c];

        for (int i = 0; i < numFrames; ++i)
        {
            out[i] = floatToInt16Word (in[i], Int16Scale::times32768);
        }
    }

    if (! writer->write (const_cast<const int**> (channels), numFrames) || output->hasFailed())
        failed = true;

    return ! failed;
}

bool TrackWavWriter::finish()
{
    if (writer == nullptr)
        return false;

    writer.reset(); // writes the final header and closes the file

    // Every byte must be on disk, the last buffered ones and the header too.
    failed = failed || ! output->verify();

    if (failed)
        file.deleteFile();

    return ! failed;
}

void TrackWavWriter::discard()
{
    if (writer == nullptr)
        return;

    writer.reset();
    file.deleteFile();
}

//==============================================================================
bool copyTrackFrames (TrackFrameSource& source, TrackWavWriter& writer, juce::int64 count, juce::int64 done,
                      juce::int64 total, WorkProgress& sink)
{
    juce::AudioBuffer<float> block (2, trackBlockFrames);

    for (juce::int64 copied = 0; copied < count;)
    {
        if (sink.shouldStop())
            return false;

        sink.setProgress (total > 0 ? juce::jmin (1.0, (double) (done + copied) / (double) total) : 0.0);

        const auto n = (int) juce::jmin ((juce::int64) trackBlockFrames, count - copied);
        if (! source.read (block, 0, n) || ! writer.write (block, 0, n))
            return false;

        copied += n;
    }

    return true;
}
