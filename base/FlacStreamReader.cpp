#include "FlacStreamReader.h"

#include <FLAC/stream_decoder.h>
#include <cstring>

namespace
{
    juce::String decoderErrorText (FLAC__StreamDecoderErrorStatus status)
    {
        switch (status)
        {
            case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
                return "The FLAC decoder lost sync: part of the stream is damaged or missing";
            case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
                return "A FLAC frame header is damaged";
            case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
                return "A FLAC frame is damaged (its checksum does not match)";
            case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM:
                return "The FLAC stream holds a frame the decoder cannot parse";
            case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA:
                return "A FLAC metadata block is damaged";
            default:
                return "The FLAC decoder reported an error";
        }
    }

    /** The channel mask of FLAC's own channel orders (as WAV masks: bit k is JUCE's channel type k + 1). */
    int defaultChannelMask (unsigned int channels)
    {
        switch (channels)
        {
            case 1:
                return 0x4;
            case 2:
                return 0x3;
            case 3:
                return 0x7; // L R C
            case 4:
                return 0x33; // L R BL BR
            case 5:
                return 0x37; // L R C BL BR
            case 6:
                return 0x3f; // L R C LFE BL BR
            case 7:
                return 0x70f; // L R C LFE BC SL SR
            case 8:
                return 0x63f; // L R C LFE BL BR SL SR
            default:
                return 0;
        }
    }

    int countBits (int mask)
    {
        int n = 0;

        for (; mask != 0; mask &= mask - 1)
            ++n;

        return n;
    }
} // namespace

//==============================================================================
/** libFLAC's decoder with its callbacks, which read the reader's stream and hand frames, metadata and errors to
    the reader. */
struct FlacStreamReader::Decoder
{
    explicit Decoder (FlacStreamReader& r) : reader (r), flac (FLAC__stream_decoder_new()) {}

    ~Decoder()
    {
        if (flac != nullptr)
            FLAC__stream_decoder_delete (flac);
    }

    bool init()
    {
        if (flac == nullptr)
            return false;

        FLAC__stream_decoder_set_md5_checking (flac, false);
        FLAC__stream_decoder_set_metadata_respond (flac, FLAC__METADATA_TYPE_VORBIS_COMMENT);

        return FLAC__stream_decoder_init_stream (flac, readCallback, seekCallback, tellCallback, lengthCallback,
                                                 eofCallback, writeCallback, metadataCallback, errorCallback, this)
               == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    }

    juce::String stateText() const { return FLAC__StreamDecoderStateString[FLAC__stream_decoder_get_state (flac)]; }

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                       void* data)
    {
        auto& input = *static_cast<Decoder*> (data)->reader.input;
        const auto wanted = (int) juce::jmin (*bytes, (size_t) (1 << 30));
        const auto got = input.read (buffer, wanted);

        if (got < 0)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }

        *bytes = (size_t) got;
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        auto& input = *static_cast<Decoder*> (data)->reader.input;
        return input.setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                        : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        *offset = (FLAC__uint64) static_cast<Decoder*> (data)->reader.input->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        const auto total = static_cast<Decoder*> (data)->reader.input->getTotalLength();

        if (total < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;

        *length = (FLAC__uint64) total;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* data)
    {
        return static_cast<Decoder*> (data)->reader.input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* data)
    {
        const auto& header = frame->header;
        // libFLAC gives every frame its first sample number, also in streams numbered by frames.
        const auto first = header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                               ? (juce::int64) header.number.sample_number
                               : (juce::int64) -1;

        return static_cast<Decoder*> (data)->reader.takeFrame (first, (int) header.blocksize,
                                                               (double) header.sample_rate, header.channels,
                                                               header.bits_per_sample, buffer)
                   ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                   : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        auto& reader = static_cast<Decoder*> (data)->reader;

        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        {
            const auto& info = metadata->data.stream_info;
            reader.takeStreamInfo ((double) info.sample_rate, info.channels, info.bits_per_sample,
                                   (juce::int64) info.total_samples, (int) info.max_blocksize);
        }
        else if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
        {
            const auto& comments = metadata->data.vorbis_comment;
            const juce::String key ("WAVEFORMATEXTENSIBLE_CHANNEL_MASK=");

            for (FLAC__uint32 i = 0; i < comments.num_comments; ++i)
            {
                const auto& entry = comments.comments[i];
                const auto text = juce::String::fromUTF8 ((const char*) entry.entry, (int) entry.length);

                if (text.startsWithIgnoreCase (key))
                    reader.channelMask = text.substring (key.length()).trim().getHexValue32();
            }
        }
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
    {
        static_cast<Decoder*> (data)->reader.fail (decoderErrorText (status));
    }

    FlacStreamReader& reader;
    FLAC__StreamDecoder* flac;

    JUCE_DECLARE_NON_COPYABLE (Decoder)
};

//==============================================================================
FlacStreamReader::FlacStreamReader (juce::InputStream* source) : juce::AudioFormatReader (source, "FLAC file")
{
    decoder = std::make_unique<Decoder> (*this);

    if (! decoder->init())
    {
        fail ("The FLAC decoder could not start");
        return;
    }

    if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder->flac) && ! failed)
        fail ("The FLAC metadata could not be read (" + decoder->stateText() + ")");

    if (failed)
        return;

    // Without stream information (a stream that starts with its first frame, say) the first frame gives the
    // format and the length is counted, as libFLAC reads such a stream.
    if (! haveStreamInfo)
        lengthInSamples = 0;

    if (! checkLength())
        return;

    openProblem = OpenProblem::none;
}

FlacStreamReader::~FlacStreamReader()
{
    decoder.reset(); // before the stream the base class deletes
}

bool FlacStreamReader::looksLikeFlac (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    char head[10] = {};
    const auto got = stream.read (head, sizeof (head));
    juce::int64 signatureAt = 0;

    // A stream may also begin with its first frame (its sync code), as libFLAC accepts.
    if (got >= 2 && (juce::uint8) head[0] == 0xff && ((juce::uint8) head[1] & 0xfe) == 0xf8)
    {
        stream.setPosition (start);
        return true;
    }

    // An ID3v2 tag may come first: its size is four 7-bit bytes after the 6-byte header.
    if (got == (int) sizeof (head) && std::memcmp (head, "ID3", 3) == 0)
        signatureAt = 10 + ((head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f));

    char signature[4] = {};
    stream.setPosition (start + signatureAt);
    const auto isFlac = stream.read (signature, 4) == 4 && std::memcmp (signature, "fLaC", 4) == 0;
    stream.setPosition (start);
    return isFlac;
}

void FlacStreamReader::takeStreamInfo (double rate, unsigned int channels, unsigned int bits, juce::int64 totalSamples,
                                       int maxBlockSize)
{
    sampleRate = rate;
    numChannels = channels;
    bitsPerSample = bits;
    lengthInSamples = totalSamples;
    usesFloatingPointData = false;
    haveStreamInfo = haveFormat = channels >= 1 && bits >= 4 && bits <= 32 && rate > 0;

    if (! haveStreamInfo)
    {
        fail ("The FLAC stream information is not usable");
        return;
    }

    frameCapacity = juce::jmax (16, maxBlockSize);
    frameSamples.malloc ((size_t) frameCapacity * channels);
}

bool FlacStreamReader::checkLength()
{
    if (lengthInSamples <= 0)
    {
        // No length announced: decode the stream once, counting its samples (and finding its errors).
        counting = true;
        lengthInSamples = 0;
        nextFrameStart = 0;
        FLAC__stream_decoder_process_until_end_of_stream (decoder->flac);
        counting = false;

        if (failed)
            return false;

        if (! haveFormat)
            return fail ("The FLAC stream holds neither stream information nor a frame");

        const auto counted = lengthInSamples;

        if (! FLAC__stream_decoder_reset (decoder->flac)
            || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder->flac))
            return fail ("The FLAC stream could not be read again from its start");

        lengthInSamples = counted;
        nextFrameStart = 0; // the decoder stands before the first frame
        frameLength = 0;
        return ! failed;
    }

    // The stream's last sample must be found where the stream information says; libFLAC reports no errors while
    // it looks for it.
    const auto last = lengthInSamples - 1;
    frameDelivered = false;

    const auto found = FLAC__stream_decoder_seek_absolute (decoder->flac, (FLAC__uint64) last);

    if (failed) // the last frame itself is refused (its rate, channels or width differ from the stream's)
        return false;

    if (! found || ! frameDelivered || frameStart != last)
    {
        openProblem = OpenProblem::truncated;
        error = "The FLAC stream ends before the " + juce::String (lengthInSamples)
                + " samples its stream information announces";
        failed = true;
        return false;
    }

    nextFrameStart = -1; // the first read places the decoder again
    frameLength = 0;
    return true;
}

bool FlacStreamReader::fail (const juce::String& reason)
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

bool FlacStreamReader::takeFrame (juce::int64 firstSample, int blockSize, double rate, unsigned int channels,
                                  unsigned int bits, const int* const* samples)
{
    if (failed)
        return false;

    if (! haveFormat)
    {
        sampleRate = rate;
        numChannels = channels;
        bitsPerSample = bits;
        haveFormat = true;
    }

    // What the reference decoder refuses, refused here with the same reasons.
    const juce::String where = haveStreamInfo ? "in the stream information" : "in the frames before";

    if (rate != sampleRate)
        return fail ("The sample rate changes in the FLAC stream: " + juce::String ((int) rate) + " Hz in a frame, "
                     + juce::String ((int) sampleRate) + " Hz " + where);

    if (channels != numChannels)
        return fail ("The channel count changes in the FLAC stream: " + juce::String (channels) + " in a frame, "
                     + juce::String (numChannels) + " " + where);

    if (bits != bitsPerSample)
        return fail ("The sample width changes in the FLAC stream: " + juce::String (bits) + " bits in a frame, "
                     + juce::String (bitsPerSample) + " bits " + where);

    if (firstSample < 0 || blockSize <= 0 || (nextFrameStart >= 0 && firstSample != nextFrameStart))
        return fail ("The FLAC stream has a gap at sample "
                     + juce::String (juce::jmax ((juce::int64) 0, nextFrameStart)));

    nextFrameStart = firstSample + blockSize;
    frameDelivered = true;

    if (counting)
    {
        lengthInSamples = nextFrameStart;
        return true;
    }

    if (blockSize > frameCapacity)
    {
        frameCapacity = blockSize;
        frameSamples.malloc ((size_t) frameCapacity * numChannels);
    }

    const auto shift = 32 - (int) bitsPerSample;

    for (unsigned int c = 0; c < numChannels; ++c)
    {
        const auto* in = samples[c];
        auto* out = frameSamples.get() + (size_t) c * (size_t) frameCapacity;

        for (int i = 0; i < blockSize; ++i)
            out[i] = (int) ((juce::uint32) in[i] << shift);
    }

    frameStart = firstSample;
    frameLength = blockSize;
    return true;
}

bool FlacStreamReader::decodeNextFrame()
{
    frameDelivered = false;

    if (! FLAC__stream_decoder_process_single (decoder->flac) && ! failed)
        return fail ("The FLAC stream could not be decoded (" + decoder->stateText() + ")");

    if (failed)
        return false;

    if (! frameDelivered)
    {
        if (FLAC__stream_decoder_get_state (decoder->flac) == FLAC__STREAM_DECODER_END_OF_STREAM)
            return fail ("The FLAC stream ends after " + juce::String (nextFrameStart) + " of its "
                         + juce::String (lengthInSamples) + " samples");

        return fail ("The FLAC stream could not be decoded (" + decoder->stateText() + ")");
    }

    return true;
}

bool FlacStreamReader::seekTo (juce::int64 sample)
{
    frameDelivered = false;
    nextFrameStart = sample; // libFLAC delivers the frame it lands in from the sample asked for

    if (! FLAC__stream_decoder_seek_absolute (decoder->flac, (FLAC__uint64) sample) && ! failed)
        return fail ("The FLAC stream could not be read from sample " + juce::String (sample));

    if (! failed && ! frameDelivered)
        return fail ("The FLAC stream could not be read from sample " + juce::String (sample));

    return ! failed;
}

bool FlacStreamReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                    juce::int64 startSampleInFile, int numSamples)
{
    const auto clearFrom = [&] (int offset, int count)
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destSamples[c] != nullptr)
                std::memset (destSamples[c] + offset, 0, sizeof (int) * (size_t) count);
    };

    auto position = startSampleInFile;
    auto offset = startOffsetInDestBuffer;
    auto remaining = numSamples;

    while (remaining > 0)
    {
        if (failed)
        {
            clearFrom (offset, remaining);
            return false;
        }

        // Past the end (or before the start) there is silence, as with JUCE's readers.
        if (position < 0 || position >= lengthInSamples)
        {
            const auto count = position < 0 ? (int) juce::jmin ((juce::int64) remaining, -position) : remaining;
            clearFrom (offset, count);
            position += count;
            offset += count;
            remaining -= count;
            continue;
        }

        if (frameLength > 0 && position >= frameStart && position < frameStart + frameLength)
        {
            const auto from = (int) (position - frameStart);
            const auto count =
                (int) juce::jmin ((juce::int64) remaining, frameLength - from, lengthInSamples - position);

            for (int c = 0; c < numDestChannels; ++c)
                if (destSamples[c] != nullptr)
                    std::memcpy (destSamples[c] + offset,
                                 frameSamples.get()
                                     + (size_t) juce::jmin (c, (int) numChannels - 1) * (size_t) frameCapacity + from,
                                 sizeof (int) * (size_t) count);

            position += count;
            offset += count;
            remaining -= count;
            continue;
        }

        // The frame that follows the one held is decoded next; any other position is sought.
        const bool following = nextFrameStart >= 0 && position == nextFrameStart;

        if (! (following ? decodeNextFrame() : seekTo (position)))
            continue; // failed: the rest is cleared above
    }

    return true;
}

juce::AudioChannelSet FlacStreamReader::getChannelLayout()
{
    const auto mask = countBits (channelMask) == (int) numChannels ? channelMask : defaultChannelMask (numChannels);

    if (mask == 0)
        return juce::AudioChannelSet::discreteChannels ((int) numChannels);

    juce::AudioChannelSet layout;

    for (int bit = 0; bit < 18; ++bit)
        if ((mask & (1 << bit)) != 0)
            layout.addChannel ((juce::AudioChannelSet::ChannelType) (bit + 1));

    return layout.size() == (int) numChannels ? layout : juce::AudioChannelSet::discreteChannels ((int) numChannels);
}
