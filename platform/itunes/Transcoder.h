#pragma once

#include <atomic>
#include <string>

namespace media_library
{
    /** The encoders the library offers, by the format names its encoder objects report. */
    enum class EncoderKind
    {
        aac,
        aiff,
        appleLossless,
        mp3,
        wav
    };

    const char* formatName (EncoderKind kind);
    /** The file extension (with its dot) of the files an encoder writes. */
    const char* fileExtension (EncoderKind kind);

    /** Decodes any audio file FFmpeg reads and encodes it into outputPath: AAC at 256 kbit/s or Apple Lossless in
        an .m4a file, MP3 through libmp3lame, 16-bit PCM WAV or AIFF, at the source's rate and channels (the
        nearest rate the encoder accepts, at most two channels for MP3). Looks at stop between packets. On failure
        or stop the partial output is deleted. Returns true when the whole file was written. */
    bool transcode (const std::string& inputPath, const std::string& outputPath, EncoderKind kind,
                    const std::atomic<bool>& stop);
}
