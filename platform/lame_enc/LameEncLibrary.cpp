// lame_enc.so: the MP3 encoder library that Sulcora loads at run time, built on libmp3lame.

#include "platform/lame_enc/LameEncInterface.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#define LAME_ENC_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace
{
    constexpr uint32_t framesPerChunk = 1152; // one MPEG-1 layer III frame
    constexpr size_t maxOpenStreams = 64;
    constexpr uint32_t largestFrameBytes = 2881; // the longest MPEG audio frame of any rate, padding included

    /** One open encoder stream. */
    struct Stream
    {
        ~Stream()
        {
            if (flags != nullptr)
                lame_close (flags);
        }

        std::mutex lock; // one call at a time on a stream
        lame_global_flags* flags = nullptr;
        int channels = 2;
        uint32_t bufferSize = 0;
        bool flushed = false;
    };

    /** The open streams by handle. Its destructor, which runs when the library is unloaded, releases every stream
    that its user left open. */
    class StreamTable
    {
    public:
        uint32_t add (std::shared_ptr<Stream> stream, LameEncStream& handle)
        {
            std::lock_guard<std::mutex> guard (lock);

            if (streams.size() >= maxOpenStreams)
                return lameEncNoFreeStream;

            // Handles are never reused while the library is loaded, so a stale handle cannot reach a newer stream.
            do
                handle = ++lastHandle;
            while (handle == 0 || streams.count (handle) != 0);

            streams[handle] = std::move (stream);
            return lameEncOk;
        }

        std::shared_ptr<Stream> find (LameEncStream handle)
        {
            std::lock_guard<std::mutex> guard (lock);
            auto it = streams.find (handle);
            return it == streams.end() ? nullptr : it->second;
        }

        std::shared_ptr<Stream> remove (LameEncStream handle)
        {
            std::lock_guard<std::mutex> guard (lock);
            auto it = streams.find (handle);

            if (it == streams.end())
                return nullptr;

            auto stream = std::move (it->second);
            streams.erase (it);
            return stream;
        }

    private:
        std::mutex lock;
        std::map<LameEncStream, std::shared_ptr<Stream>> streams;
        LameEncStream lastHandle = 0;
    };

    StreamTable& table()
    {
        static StreamTable streams;
        return streams;
    }

    /** Applies the record to a fresh encoder; false when the record asks for something the encoder cannot do. */
    bool configure (lame_global_flags* flags, const BE_CONFIG& config, int& channels)
    {
        if (config.dwSampleRate == 0 || config.nMode < 0 || config.nMode > 3)
            return false;

        channels = config.nMode == 3 ? 1 : 2;
        static const MPEG_mode modes[] = { STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO };

        lame_set_num_channels (flags, channels);
        lame_set_in_samplerate (flags, (int) config.dwSampleRate);
        lame_set_out_samplerate (flags, (int) config.dwReSampleRate);
        lame_set_mode (flags, modes[config.nMode]);
        lame_set_original (flags, config.bOriginal != 0);
        lame_set_bWriteVbrTag (flags, config.bWriteVBRHeader != 0);
        lame_set_disable_reservoir (flags, config.bNoRes != 0);

        // The user's choice alone sets the rate: the VBR quality for a VBR stream (the record's bit rate is not a
        // minimum), the bit rate for a constant one. The preset is not applied, so it cannot override either.
        if (config.bEnableVBR != 0)
        {
            if (config.nVBRQuality < 0 || config.nVBRQuality > 9)
                return false;

            lame_set_VBR (flags, vbr_default);
            lame_set_VBR_quality (flags, (float) config.nVBRQuality);
        }
        else
        {
            lame_set_VBR (flags, vbr_off);

            if (config.dwBitrate != 0)
            {
                if (config.dwBitrate > 320)
                    return false;

                lame_set_brate (flags, (int) config.dwBitrate);
            }
        }

        return lame_init_params (flags) >= 0;
    }

    /** Room for the MP3 bytes of one chunk: libmp3lame's worst case of 1.25 bytes per output sample plus 7200 bytes
    of delayed frames, counted in output samples (up-sampling multiplies them) and with room for the Xing frame
    that comes with the first chunk. */
    uint32_t outputBufferSizeFor (const lame_global_flags* flags)
    {
        const double inRate = lame_get_in_samplerate (flags);
        const double outRate = lame_get_out_samplerate (flags);
        const double outputSamples = std::ceil (framesPerChunk * std::max (1.0, outRate / inRate)) + 1152;
        return (uint32_t) std::ceil (1.25 * outputSamples) + 7200 + largestFrameBytes;
    }

    /** Turns libmp3lame's result (bytes, or a negative error) into the library's result. */
    uint32_t encodeResult (int result, uint32_t* bytesWritten)
    {
        if (result >= 0)
        {
            *bytesWritten = (uint32_t) result;
            return lameEncOk;
        }

        return result == -1 ? lameEncBufferTooSmall : lameEncBadArgument;
    }

    /** The size of an ID3v2 tag at the start of a file (0 when there is none). */
    long id3v2Size (std::FILE* file)
    {
        unsigned char header[10] = {};

        if (std::fseek (file, 0, SEEK_SET) != 0 || std::fread (header, 1, 10, file) != 10
            || std::memcmp (header, "ID3", 3) != 0)
            return 0;

        const long body = ((long) (header[6] & 0x7f) << 21) | ((long) (header[7] & 0x7f) << 14)
                          | ((long) (header[8] & 0x7f) << 7) | (long) (header[9] & 0x7f);
        return 10 + body + ((header[5] & 0x10) != 0 ? 10 : 0);
    }

    /** Overwrites the placeholder frame at the start of the MP3 data with the finished Xing/LAME frame. */
    uint32_t writeTagFrame (lame_global_flags* flags, const char* path)
    {
        const size_t size = lame_get_lametag_frame (flags, nullptr, 0);

        if (size == 0)
            return lameEncOk; // the stream was opened without the frame

        std::vector<unsigned char> frame (size);

        if (lame_get_lametag_frame (flags, frame.data(), frame.size()) != size)
            return lameEncBadArgument;

        std::FILE* file = std::fopen (path, "r+b");

        if (file == nullptr)
            return lameEncBadArgument;

        const long start = id3v2Size (file);
        unsigned char sync[2] = {};
        bool written = std::fseek (file, start, SEEK_SET) == 0 && std::fread (sync, 1, 2, file) == 2 && sync[0] == 0xff
                       && (sync[1] & 0xe0) == 0xe0; // the placeholder is a frame of this stream

        written = written && std::fseek (file, start, SEEK_SET) == 0
                  && std::fwrite (frame.data(), 1, frame.size(), file) == frame.size();
        written = (std::fclose (file) == 0) && written;
        return written ? lameEncOk : lameEncBadArgument;
    }
} // namespace

//==============================================================================
LAME_ENC_EXPORT uint32_t beInitStream (BE_CONFIG* config, uint32_t* framesPerChunkOut, uint32_t* bufferSizeOut,
                                       LameEncStream* streamOut)
{
    if (config == nullptr || framesPerChunkOut == nullptr || bufferSizeOut == nullptr || streamOut == nullptr)
        return lameEncBadArgument;

    *framesPerChunkOut = 0;
    *bufferSizeOut = 0;
    *streamOut = 0;

    if (config->dwConfig != lameEncConfigLame || config->dwStructVersion != lameEncRecordVersion
        || config->dwStructSize != sizeof (BE_CONFIG))
        return lameEncBadRecord;

    auto stream = std::make_shared<Stream>();
    stream->flags = lame_init();

    if (stream->flags == nullptr)
        return lameEncBadArgument;

    if (! configure (stream->flags, *config, stream->channels))
        return lameEncBadArgument;

    stream->bufferSize = outputBufferSizeFor (stream->flags);
    const auto bufferSize = stream->bufferSize;
    LameEncStream handle = 0;

    if (const auto result = table().add (std::move (stream), handle); result != lameEncOk)
        return result;

    *framesPerChunkOut = framesPerChunk;
    *bufferSizeOut = bufferSize;
    *streamOut = handle;
    return lameEncOk;
}

LAME_ENC_EXPORT uint32_t beEncodeChunk (LameEncStream handle, uint32_t numValues, const int16_t* values,
                                        uint8_t* output, uint32_t* bytesWritten)
{
    auto stream = table().find (handle);

    if (stream == nullptr)
        return lameEncBadStream;

    if (bytesWritten == nullptr || output == nullptr || (values == nullptr && numValues != 0))
        return lameEncBadArgument;

    *bytesWritten = 0;
    std::lock_guard<std::mutex> guard (stream->lock);
    const auto channels = (uint32_t) stream->channels;

    if (stream->flushed || numValues % channels != 0 || numValues > framesPerChunk * channels)
        return lameEncBadArgument;

    const int frames = (int) (numValues / channels);
    auto* pcm = const_cast<short*> (reinterpret_cast<const short*> (values));
    const int result =
        channels == 2 ? lame_encode_buffer_interleaved (stream->flags, pcm, frames, output, (int) stream->bufferSize)
                      : lame_encode_buffer (stream->flags, pcm, pcm, frames, output, (int) stream->bufferSize);
    return encodeResult (result, bytesWritten);
}

LAME_ENC_EXPORT uint32_t beDeinitStream (LameEncStream handle, uint8_t* output, uint32_t* bytesWritten)
{
    auto stream = table().find (handle);

    if (stream == nullptr)
        return lameEncBadStream;

    if (bytesWritten == nullptr || output == nullptr)
        return lameEncBadArgument;

    *bytesWritten = 0;
    std::lock_guard<std::mutex> guard (stream->lock);

    if (stream->flushed)
        return lameEncOk; // nothing is left to flush

    stream->flushed = true;
    return encodeResult (lame_encode_flush (stream->flags, output, (int) stream->bufferSize), bytesWritten);
}

LAME_ENC_EXPORT uint32_t beCloseStream (LameEncStream handle)
{
    auto stream = table().remove (handle);

    if (stream == nullptr)
        return lameEncBadStream;

    std::lock_guard<std::mutex> guard (stream->lock); // waits for a call still running on another thread
    return lameEncOk;
}

LAME_ENC_EXPORT uint32_t beWriteInfoTag (LameEncStream handle, const char* mp3FilePath)
{
    auto stream = table().remove (handle);

    if (stream == nullptr)
        return lameEncBadStream;

    std::lock_guard<std::mutex> guard (stream->lock);

    if (mp3FilePath == nullptr || ! stream->flushed)
        return lameEncBadArgument;

    return writeTagFrame (stream->flags, mp3FilePath);
}
