// A probe in place of lame_enc.so for the converter's tests. It offers the same entry points, keeps a log of the
// calls and the record it was given, and "encodes" a chunk by returning its 16-bit values as they are, so that
// the destination file shows exactly what the converter sent. LAME_PROBE_MODE makes it misbehave in one way.
//
// Built twice: lame_probe.so, and lame_probe_notag.so without beWriteInfoTag.

#include "platform/lame_enc/LameEncInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#define PROBE_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace
{
    constexpr uint32_t probeFrames = 1000;
    constexpr uint32_t probeBufferSize = probeFrames * 4 + 16;
    constexpr LameEncStream probeHandle = 7;
    int encodeCalls = 0;

    // Plain C strings only: the library must unload when released, which some C++ library statics would prevent.
    bool modeIs (const char* name)
    {
        const char* m = std::getenv ("LAME_PROBE_MODE");
        return m != nullptr && std::strcmp (m, name) == 0;
    }

    std::FILE* openProbeFile (const char* name, const char* how)
    {
        const char* dir = std::getenv ("LAME_PROBE_DIR");
        char path[4096];
        std::snprintf (path, sizeof (path), "%s/%s", dir != nullptr ? dir : "/tmp", name);
        return std::fopen (path, how);
    }

    void log (const char* call, long long value = -1)
    {
        if (std::FILE* f = openProbeFile ("calls.txt", "a"))
        {
            if (value >= 0)
                std::fprintf (f, "%s %lld\n", call, value);
            else
                std::fprintf (f, "%s\n", call);

            std::fclose (f);
        }
    }
} // namespace

PROBE_EXPORT uint32_t beInitStream (BE_CONFIG* config, uint32_t* frames, uint32_t* bufferSize, LameEncStream* stream)
{
    log ("init");
    encodeCalls = 0;

    if (std::FILE* f = openProbeFile ("record.bin", "wb"))
    {
        std::fwrite (config, 1, sizeof (BE_CONFIG), f);
        std::fclose (f);
    }

    *frames = modeIs ("zeroChunk") ? 0 : probeFrames;
    *bufferSize = modeIs ("zeroBuffer") ? 0 : probeBufferSize;
    *stream = modeIs ("nullHandle") ? 0 : probeHandle;
    return modeIs ("initError") ? lameEncBadArgument : lameEncOk;
}

PROBE_EXPORT uint32_t beEncodeChunk (LameEncStream stream, uint32_t numValues, const int16_t* values, uint8_t* output,
                                     uint32_t* bytesWritten)
{
    log ("encode", numValues);

    if (stream != probeHandle)
        return lameEncBadStream;

    if (++encodeCalls == 2 && modeIs ("encodeError"))
        return lameEncBadArgument;

    std::memcpy (output, values, numValues * 2);
    *bytesWritten = numValues * 2;

    if (encodeCalls == 2 && modeIs ("oversizedOutput"))
        *bytesWritten = probeBufferSize + 1;

    return lameEncOk;
}

PROBE_EXPORT uint32_t beDeinitStream (LameEncStream, uint8_t* output, uint32_t* bytesWritten)
{
    log ("deinit");
    std::memcpy (output, "END.", 4);
    *bytesWritten = 4;
    return modeIs ("flushError") ? lameEncBadArgument : lameEncOk;
}

PROBE_EXPORT uint32_t beCloseStream (LameEncStream)
{
    log ("close");
    return lameEncOk;
}

#ifndef LAME_PROBE_WITHOUT_INFO_TAG
PROBE_EXPORT uint32_t beWriteInfoTag (LameEncStream, const char* path)
{
    // The size of the file when the tag is asked for: the converter has closed it by then.
    struct stat info;
    log ("tag", ::stat (path, &info) == 0 ? (long long) info.st_size : -1LL);
    return modeIs ("tagError") ? lameEncBadArgument : lameEncOk;
}
#endif
