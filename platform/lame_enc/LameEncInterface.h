#pragma once

/*  The interface of the MP3 encoder library lame_enc.so, shared by the library and the program that loads it:
    the configuration record, the stream handle, the error codes and the five entry points.

    The record is byte-packed and built from fixed-width types only, so that its layout is the same for every
    compiler: 331 bytes, version 1, "LAME form" (dwConfig 256). Fields the program does not set are reserved and
    must be 0.

    Use of a stream:
        beInitStream     opens a stream for a record; reports the frames per chunk N and the size in bytes of the
                         output buffer that every later call writes into (large enough for one chunk of N frames at
                         any sample rate and setting).
        beEncodeChunk    encodes up to N frames of interleaved 16-bit values (N * channels values at most).
        beDeinitStream   flushes the encoder: the bytes it returns end the file.
        beCloseStream    releases a stream (flushed or not).
        beWriteInfoTag   after the flush, once the file is complete and closed, writes the Xing/LAME frame at the
                         start of the file (so that players show the true length of a VBR file), then releases
                         the stream; it releases the stream whatever its result.
    Every entry point returns one of the error codes below; an unknown handle gives lameEncBadStream.
*/

#include <cstddef>
#include <cstdint>

/** The configuration record in its LAME form. */
#pragma pack(push, 1)
struct BE_CONFIG
{
    uint32_t dwConfig; // 256: the LAME form of the record
    uint32_t dwStructVersion; // 1
    uint32_t dwStructSize; // 331
    uint32_t dwSampleRate; // the input's sample rate in Hz
    uint32_t dwReSampleRate; // the output's sample rate in Hz, 0 for the encoder's choice
    int32_t nMode; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono (one input channel)
    uint32_t dwBitrate; // constant bit rate in kbit/s (0: the encoder's default); unused for VBR
    uint32_t reserved28;
    int32_t nPreset; // accepted; never changes the mode, rate or quality chosen above
    uint8_t reserved36[24];
    int32_t bOriginal; // the frames' "original" bit
    int32_t bWriteVBRHeader; // reserve and write the Xing/LAME frame
    int32_t bEnableVBR; // variable bit rate
    int32_t nVBRQuality; // 0 (best) to 9; alone sets the rate of a VBR stream
    uint8_t reserved76[8];
    int32_t bNoRes; // no bit reservoir
    uint8_t reserved88[243];
};
#pragma pack(pop)

static_assert (sizeof (BE_CONFIG) == 331, "the record is 331 bytes");
static_assert (offsetof (BE_CONFIG, dwConfig) == 0, "record layout");
static_assert (offsetof (BE_CONFIG, dwStructVersion) == 4, "record layout");
static_assert (offsetof (BE_CONFIG, dwStructSize) == 8, "record layout");
static_assert (offsetof (BE_CONFIG, dwSampleRate) == 12, "record layout");
static_assert (offsetof (BE_CONFIG, dwReSampleRate) == 16, "record layout");
static_assert (offsetof (BE_CONFIG, nMode) == 20, "record layout");
static_assert (offsetof (BE_CONFIG, dwBitrate) == 24, "record layout");
static_assert (offsetof (BE_CONFIG, nPreset) == 32, "record layout");
static_assert (offsetof (BE_CONFIG, bOriginal) == 60, "record layout");
static_assert (offsetof (BE_CONFIG, bWriteVBRHeader) == 64, "record layout");
static_assert (offsetof (BE_CONFIG, bEnableVBR) == 68, "record layout");
static_assert (offsetof (BE_CONFIG, nVBRQuality) == 72, "record layout");
static_assert (offsetof (BE_CONFIG, bNoRes) == 84, "record layout");

constexpr uint32_t lameEncConfigLame = 256;
constexpr uint32_t lameEncRecordVersion = 1;

/** A stream of the library; 0 is never a valid stream. */
using LameEncStream = uint32_t;

/** Error codes of the entry points. */
enum LameEncError : uint32_t
{
    lameEncOk = 0,
    lameEncBadRecord = 1, // not a LAME-form record of version 1 and 331 bytes
    lameEncBadArgument = 2, // a setting the encoder refuses, a null pointer, a chunk too long, a file problem
    lameEncNoFreeStream = 3, // too many open streams
    lameEncBadStream = 4, // not a handle of an open stream
    lameEncBufferTooSmall = 5 // the encoder needed more than the reported buffer size
};

extern "C"
{
    using BeInitStreamFunction = uint32_t (*) (BE_CONFIG* config, uint32_t* framesPerChunk, uint32_t* outputBufferSize,
                                               LameEncStream* stream);
    using BeEncodeChunkFunction = uint32_t (*) (LameEncStream stream, uint32_t numValues, const int16_t* values,
                                                uint8_t* output, uint32_t* bytesWritten);
    using BeDeinitStreamFunction = uint32_t (*) (LameEncStream stream, uint8_t* output, uint32_t* bytesWritten);
    using BeCloseStreamFunction = uint32_t (*) (LameEncStream stream);
    using BeWriteInfoTagFunction = uint32_t (*) (LameEncStream stream, const char* mp3FilePath);
}
