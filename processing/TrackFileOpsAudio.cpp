#include "processing/TrackFileOpsAudio.h"

#include "base/SampleConversion.h"
#include "processing/SampleRateConverter.h"

#include <cstring>

//==============================================================================
TrackSampleFormat TrackSampleFormat::holding (const juce::AudioFormatReader& source)
{
    TrackSampleFormat f;
    f.sampleRate = source.sampleRate;
    f.numChannels = (int) source.numChannels;
    f.isFloat = source.usesFloatingPointData;
    f.bitsPerSample = f.isFloat ? 32 : (source.bitsPerSample <= 16 ? 16 : 24);
    return f;
}

TrackSampleFormat TrackSampleFormat::widenedFor (const TrackSampleFormat& other) const
{
    auto f = *this;
    f.numChannels = juce::jmax (numChannels, other.numChannels);
    f.isFloat = isFloat || other.isFloat;
    f.bitsPerSample = f.isFloat ? 32 : juce::jmax (bitsPerSample, other.bitsPerSample);
    return f;
}

bool TrackSampleFormat::operator== (const TrackSampleFormat& other) const
{
    return sampleRate == other.sampleRate && numChannels == other.numChannels && bitsPerSample == other.bitsPerSample
           && isFloat == other.isFloat;
}

//==============================================================================
TrackFrameSource::TrackFrameSource (const juce::File& file)
{
    formatManager.registerBasicFormats();
    input = CheckedAudioInput::open (file, formatManager, CheckedAudioInput::Channels::asInFile); // kept as they are

    if (auto* reader = input.getReader())
    {
        format = TrackSampleFormat::holding (*reader);
        length = reader->lengthInSamples;
        floatData = reader->usesFloatingPointData;
        wordBits = (int) reader->bitsPerSample;
    }
}

bool TrackFrameSource::read (int* const* channels, int numChannels, int numFrames)
{
    auto* reader = input.getReader();

    if (reader == nullptr)
    {
        for (int c = 0; c < numChannels; ++c)
            std::memset (channels[c], 0, sizeof (int) * (size_t) juce::jmax (0, numFrames));

        return false;
    }

    // Only frames the source holds are read; the rest is silence.
    const auto available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, length - position);

    if (available > 0)
        reader->read (channels, numChannels, position, available, reader->numChannels == 1);

    for (int c = 0; c < numChannels; ++c)
        std::memset (channels[c] + available, 0, sizeof (int) * (size_t) (numFrames - available));

    position += numFrames;
    return ! input.readFailed();
}

bool TrackFrameSource::readFloats (float* const* channels, int numChannels, int numFrames)
{
    // The words are read into the float arrays themselves, then turned into floats in place.
    const bool ok = read (reinterpret_cast<int* const*> (channels), numChannels, numFrames);

    if (! floatData)
        for (int c = 0; c < numChannels; ++c)
        {
            auto* samples = channels[c];

            for (int i = 0; i < numFrames; ++i)
            {
                int word;
                std::memcpy (&word, samples + i, sizeof (int));
                samples[i] = (float) ((double) word * (1.0 / 2147483648.0));
            }
        }

    return ok;
}

//==============================================================================
TrackWavWriter::~TrackWavWriter()
{
    discard();
}

bool TrackWavWriter::open (const juce::File& target, const TrackSampleFormat& wanted)
{
    discard();
    file = target;
    format = wanted;
    failed = false;
    VerifiedOutput::noteResultFailure (file, {});

    if (format.numChannels <= 0 || format.sampleRate <= 0.0)
        return false;

    output = std::make_unique<VerifiedOutput> (file);
    auto out = output->open (outputBufferBytes);

    if (out == nullptr)
    {
        VerifiedOutput::noteResultFailure (file, output->getFailureText());
        return false;
    }

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (out.get(), format.sampleRate, (unsigned int) format.numChannels,
                                       format.bitsPerSample, {}, 0));

    if (writer == nullptr)
    {
        out.reset();
        VerifiedOutput::noteResultFailure (file, output->getFailureText());
        file.deleteFile();
        return false;
    }

    out.release(); // the writer owns the stream now
    return true;
}

bool TrackWavWriter::write (const int* const* channels, int numFrames, const TrackFrameSource& from)
{
    const bool wordsAreFloats = from.givesFloats();

    if (writer == nullptr || failed)
        return false;

    if (numFrames <= 0)
        return true;

    // Words already in the file's form go straight through: floats into a float file, and integers of a source no
    // wider than the file (their bits below the file's width are zero). Everything else is converted.
    if (wordsAreFloats == format.isFloat && (format.isFloat || from.getWordBits() <= format.bitsPerSample))
        return writeToFile (channels, numFrames);

    prepareWords (numFrames);

    for (int c = 0; c < format.numChannels; ++c)
    {
        const int* in = channels[c];
        int* out = words + c * capacity;

        for (int i = 0; i < numFrames; ++i)
        {
            if (format.isFloat)
            {
                // An integer sample as a float: exact up to 24 bits.
                const auto f = (float) ((double) in[i] * (1.0 / 2147483648.0));
                std::memcpy (out + i, &f, sizeof (float));
            }
            else if (wordsAreFloats)
            {
                float f;
                std::memcpy (&f, in + i, sizeof (float));
                out[i] = floatToIntWord (f, format.bitsPerSample);
            }
            else
            {
                out[i] = roundIntWord (in[i], format.bitsPerSample); // JUCE's writer would cut the low bits off
            }
        }
    }

    return writeToFile (pointers, numFrames);
}

bool TrackWavWriter::writeFloats (const float* const* channels, int numFrames)
{
    if (writer == nullptr || failed)
        return false;

    if (numFrames <= 0)
        return true;

    if (format.isFloat)
        return writeToFile (reinterpret_cast<const int* const*> (channels), numFrames);

    prepareWords (numFrames);

    for (int c = 0; c < format.numChannels; ++c)
    {
        int* out = words + c * capacity;

        for (int i = 0; i < numFrames; ++i)
            out[i] = floatToIntWord (channels[c][i], format.bitsPerSample);
    }

    return writeToFile (pointers, numFrames);
}

void TrackWavWriter::prepareWords (int numFrames)
{
    if (capacity >= numFrames)
        return;

    words.malloc ((size_t) numFrames * (size_t) format.numChannels);
    pointers.calloc ((size_t) format.numChannels + 1); // with the closing null
    capacity = numFrames;

    for (int c = 0; c < format.numChannels; ++c)
        pointers[c] = words + c * capacity;
}

bool TrackWavWriter::writeToFile (const int* const* channels, int numFrames)
{
    if (! failed && (! writer->write (const_cast<const int**> (channels), numFrames) || output->hasFailed()))
    {
        failed = true;
        VerifiedOutput::noteResultFailure (file, output->getFailureText());
    }

    return ! failed;
}

bool TrackWavWriter::finish()
{
    if (writer == nullptr)
        return false;

    writer.reset(); // writes the final header and closes the file

    // Every byte must be on disk, the last buffered ones and the header too; why not is noted for the message.
    failed = failed || ! output->verify();

    if (failed)
    {
        VerifiedOutput::noteResultFailure (file, output->getFailureText());
        file.deleteFile();
    }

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
namespace
{
    /** Planar arrays of one type for a block of frames, with their channel pointers. */
    template <typename T>
    struct PlanarBlock
    {
        PlanarBlock (int channels, int frames)
            : data ((size_t) channels * (size_t) frames), pointers ((size_t) channels + 1, true)
        {
            for (int c = 0; c < channels; ++c)
                pointers[c] = data + (size_t) c * (size_t) frames;
        }

        juce::HeapBlock<T> data;
        juce::HeapBlock<T*> pointers;
    };

    void reportProgress (WorkProgress& sink, juce::int64 position, juce::int64 total)
    {
        sink.setProgress (total > 0 ? juce::jmin (1.0, (double) position / (double) total) : 0.0);
    }
}

bool copyTrackFrames (TrackFrameSource& source, TrackWavWriter& writer, juce::int64 count, juce::int64 done,
                      juce::int64 total, WorkProgress& sink)
{
    const int channels = writer.getFormat().numChannels;
    PlanarBlock<int> block (channels, trackBlockFrames);

    for (juce::int64 copied = 0; copied < count;)
    {
        if (sink.shouldStop())
            return false;

        reportProgress (sink, done + copied, total);

        const auto n = (int) juce::jmin ((juce::int64) trackBlockFrames, count - copied);

        if (! source.read (block.pointers, channels, n) || ! writer.write (block.pointers, n, source))
            return false;

        copied += n;
    }

    return true;
}

juce::int64 resampleTrackFrames (TrackFrameSource& source, double sourceRate, TrackWavWriter& writer, juce::int64 done,
                                 juce::int64 total, WorkProgress& sink)
{
    const int channels = writer.getFormat().numChannels;
    const double outputRate = writer.getFormat().sampleRate;

    // At the writer's own rate there is nothing to convert: the samples are copied as they are.
    if (sourceRate == outputRate)
        return copyTrackFrames (source, writer, source.getLengthInFrames(), done, total, sink)
                   ? source.getLengthInFrames()
                   : -1;

    SampleRateConverter converter (sourceRate, outputRate, channels);

    if (! converter.isValid())
        return -1;

    const auto outputCapacity = (int) std::ceil (trackBlockFrames * outputRate / sourceRate) + 64;
    PlanarBlock<float> in (channels, trackBlockFrames), out (channels, outputCapacity);
    juce::HeapBlock<const float*> from ((size_t) channels);
    juce::int64 remaining = source.getLengthInFrames(), written = 0;

    auto writeOut = [&] (int frames)
    {
        written += frames;
        return writer.writeFloats (out.pointers, frames);
    };

    while (remaining > 0)
    {
        if (sink.shouldStop())
            return -1;

        reportProgress (sink, done + written, total);

        const auto n = (int) juce::jmin ((juce::int64) trackBlockFrames, remaining);

        if (! source.readFloats (in.pointers, channels, n))
            return -1;

        remaining -= n;

        for (int used = 0; used < n;)
        {
            for (int c = 0; c < channels; ++c)
                from[c] = in.pointers[c] + used;

            int taken = 0;
            const int produced = converter.process (from, n - used, taken, out.pointers, outputCapacity);

            if (produced < 0 || ! writeOut (produced))
                return -1;

            used += taken;
        }
    }

    // What the converter still holds comes out once the end is marked.
    for (;;)
    {
        int taken = 0;
        const int produced = converter.process (nullptr, 0, taken, out.pointers, outputCapacity);

        if (produced < 0 || ! writeOut (produced))
            return -1;

        if (produced == 0)
            break;
    }

    return written;
}
