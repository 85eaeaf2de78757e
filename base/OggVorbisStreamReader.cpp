#include "OggVorbisStreamReader.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstring>

/** libvorbisfile's handle on the reader's stream. */
struct OggVorbisStreamReader::File
{
    static size_t read (void* destination, size_t size, size_t count, void* source)
    {
        if (size == 0)
            return 0;

        const auto wanted = (int) juce::jmin (size * count, (size_t) (1 << 30));
        const auto got = static_cast<juce::InputStream*> (source)->read (destination, wanted);
        return got > 0 ? (size_t) got / size : 0;
    }

    static int seek (void* source, ogg_int64_t offset, int whence)
    {
        auto* stream = static_cast<juce::InputStream*> (source);

        if (whence == SEEK_CUR)
            offset += stream->getPosition();
        else if (whence == SEEK_END)
            offset += stream->getTotalLength();

        return offset >= 0 && stream->setPosition (offset) ? 0 : -1;
    }

    static long tell (void* source) { return (long) static_cast<juce::InputStream*> (source)->getPosition(); }

    OggVorbis_File vf {};
    bool open = false;
};

namespace
{
    juce::String readErrorText (long code)
    {
        switch (code)
        {
            case OV_HOLE:
                return "Part of the Ogg Vorbis stream is damaged or missing";
            case OV_EBADLINK:
                return "A link of the Ogg Vorbis stream is damaged";
            default:
                return "The Ogg Vorbis stream could not be decoded";
        }
    }
} // namespace

OggVorbisStreamReader::OggVorbisStreamReader (juce::InputStream* source)
    : juce::AudioFormatReader (source, "Ogg-Vorbis file"), file (std::make_unique<File>())
{
    sampleRate = 0;
    usesFloatingPointData = true;
    bitsPerSample = 32;

    ov_callbacks callbacks {};
    callbacks.read_func = File::read;
    callbacks.seek_func = File::seek;
    callbacks.tell_func = File::tell;
    callbacks.close_func = nullptr; // the stream belongs to the reader

    const auto opened = ov_open_callbacks (input, &file->vf, nullptr, 0, callbacks);

    if (opened == OV_ENOTVORBIS)
        return;

    vorbis = true;

    if (opened != 0)
    {
        fail ("The Ogg Vorbis headers are damaged");
        return;
    }

    file->open = true;
    const auto* info = ov_info (&file->vf, -1);

    if (info == nullptr || info->channels < 1 || info->rate <= 0)
    {
        fail ("The Ogg Vorbis stream information is not usable");
        return;
    }

    // Every link of a chained stream must have the first one's rate and channels.
    for (long link = 1; link < ov_streams (&file->vf); ++link)
    {
        const auto* linkInfo = ov_info (&file->vf, (int) link);

        if (linkInfo == nullptr || linkInfo->rate != info->rate || linkInfo->channels != info->channels)
        {
            fail ("The sample rate or the channel count changes between the links of the Ogg Vorbis stream");
            return;
        }
    }

    const auto total = ov_pcm_total (&file->vf, -1);

    if (total < 0)
    {
        fail ("The length of the Ogg Vorbis stream cannot be found");
        return;
    }

    numChannels = (unsigned int) info->channels;
    sampleRate = (double) info->rate;
    lengthInSamples = (juce::int64) total;
    decodePosition = 0; // libvorbisfile stands at the first sample

    if (auto* comment = ov_comment (&file->vf, -1))
    {
        const std::pair<const char*, const char*> names[] = {
            { "ENCODER", juce::OggVorbisAudioFormat::encoderName },
            { "TITLE", juce::OggVorbisAudioFormat::id3title },
            { "ARTIST", juce::OggVorbisAudioFormat::id3artist },
            { "ALBUM", juce::OggVorbisAudioFormat::id3album },
            { "COMMENT", juce::OggVorbisAudioFormat::id3comment },
            { "DATE", juce::OggVorbisAudioFormat::id3date },
            { "GENRE", juce::OggVorbisAudioFormat::id3genre },
            { "TRACKNUMBER", juce::OggVorbisAudioFormat::id3trackNumber },
        };

        for (const auto& [tag, key] : names)
            if (const auto* value = vorbis_comment_query (comment, tag, 0))
                metadataValues.set (key, juce::String::fromUTF8 (value));
    }
}

OggVorbisStreamReader::~OggVorbisStreamReader()
{
    if (file->open)
        ov_clear (&file->vf);
}

bool OggVorbisStreamReader::fail (const juce::String& reason)
{
    if (! failed)
    {
        failed = true;
        error = reason;

        if (onReadError != nullptr)
            onReadError (reason);
    }

    return false;
}

bool OggVorbisStreamReader::decodeInto (int* const* destSamples, int numDestChannels, int offset, int count)
{
    while (count > 0)
    {
        float** pcm = nullptr;
        int link = 0;
        const auto got = ov_read_float (&file->vf, &pcm, count, &link);

        if (got == 0)
            return fail ("The Ogg Vorbis stream ends after " + juce::String (decodePosition) + " of its "
                         + juce::String (lengthInSamples) + " samples");

        if (got < 0)
            return fail (readErrorText (got));

        const auto* info = ov_info (&file->vf, link);

        if (info == nullptr || info->channels != (int) numChannels || (double) info->rate != sampleRate)
            return fail ("The sample rate or the channel count changes in the Ogg Vorbis stream");

        const auto n = (int) juce::jmin ((long) count, got);

        for (int c = 0; c < numDestChannels; ++c)
            if (destSamples[c] != nullptr)
                std::memcpy (destSamples[c] + offset, pcm[juce::jmin (c, (int) numChannels - 1)],
                             sizeof (float) * (size_t) n);

        decodePosition += n;
        offset += n;
        count -= n;
    }

    return true;
}

bool OggVorbisStreamReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                         juce::int64 startSampleInFile, int numSamples)
{
    const auto clearFrom = [&] (int offset, int count)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destSamples[c] != nullptr)
                std::memset (destSamples[c] + offset, 0, sizeof (float) * (size_t) count);
    };

    auto position = startSampleInFile;
    auto offset = startOffsetInDestBuffer;
    auto remaining = numSamples;

    // Before the start and past the end there is silence, as with JUCE's readers.
    if (position < 0)
    {
        const auto count = (int) juce::jmin ((juce::int64) remaining, -position);
        clearFrom (offset, count);
        position += count;
        offset += count;
        remaining -= count;
    }

    const auto inside = (int) juce::jlimit ((juce::int64) 0, (juce::int64) remaining, lengthInSamples - position);

    if (inside > 0 && ! failed && position != decodePosition)
    {
        if (ov_pcm_seek (&file->vf, (ogg_int64_t) position) != 0)
            fail ("The Ogg Vorbis stream could not be read from sample " + juce::String (position));
        else
            decodePosition = position;
    }

    if (inside > 0 && (failed || ! decodeInto (destSamples, numDestChannels, offset, inside)))
    {
        clearFrom (offset, remaining);
        return false;
    }

    clearFrom (offset + inside, remaining - inside);
    return ! failed;
}

std::vector<juce::AudioChannelSet::ChannelType> OggVorbisStreamReader::getChannelOrder() const
{
    using T = juce::AudioChannelSet::ChannelType;

    switch (numChannels)
    {
        case 1:
            return { T::centre };
        case 2:
            return { T::left, T::right };
        case 3:
            return { T::left, T::centre, T::right };
        case 4:
            return { T::left, T::right, T::leftSurround, T::rightSurround };
        case 5:
            return { T::left, T::centre, T::right, T::leftSurround, T::rightSurround };
        case 6:
            return { T::left, T::centre, T::right, T::leftSurround, T::rightSurround, T::LFE };
        case 7:
            return {
                T::left, T::centre, T::right, T::leftSurroundSide, T::rightSurroundSide, T::centreSurround, T::LFE
            };
        case 8:
            return { T::left,         T::centre,        T::right, T::leftSurroundSide, T::rightSurroundSide,
                     T::leftSurround, T::rightSurround, T::LFE };
        default:
            return std::vector<T> (numChannels, T::unknown);
    }
}
