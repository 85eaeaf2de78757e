#include "CheckedAudioInput.h"
#include "FlacStreamReader.h"
#include "OggVorbisStreamReader.h"
#include "StereoDownmixReader.h"
#include "base/FailureRecord.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** The reason each file was last refused or failed to read, for getLastFailureReason. */
    FailureRecord& failureRecord()
    {
        static FailureRecord record;
        return record;
    }
} // namespace

/** The open file shared by the stream under the reader and the CheckedAudioInput: the descriptor, the size it had
    when it was opened, and what went wrong while reading. */
struct CheckedAudioInput::Watch
{
    Watch (int descriptor, juce::int64 size, const juce::String& filePath)
        : fd (descriptor), sizeAtOpen (size), path (filePath)
    {
    }

    ~Watch() { ::close (fd); }

    juce::int64 currentSize() const
    {
        struct stat info;
        return ::fstat (fd, &info) == 0 ? (juce::int64) info.st_size : -1;
    }

    /** Notes the first failure and its reason (the thread that claims it writes the reason, then raises the
        flag, so a reader of the reason always finds it whole). */
    void fail (const juce::String& why)
    {
        bool expected = false;

        if (! claimed.compare_exchange_strong (expected, true))
            return;

        reason = why;
        failed.store (true, std::memory_order_release);
        failureRecord().note (path, why);
    }

    juce::String getReason() const { return failed.load (std::memory_order_acquire) ? reason : juce::String(); }

    const int fd;
    const juce::int64 sizeAtOpen;
    const juce::String path;
    /** Set once the header has been read: from then on every read is one of sample data. */
    std::atomic<bool> watchingSamples { false };
    /** A short read counts only for formats whose reader reads exactly the sample data (WAV, AIFF); the
        compressed formats read ahead and come to the file's end in the normal way. */
    bool shortReadsFail = false;
    std::atomic<bool> failed { false };

private:
    std::atomic<bool> claimed { false };
    juce::String reason;

    JUCE_DECLARE_NON_COPYABLE (Watch)
};

namespace
{
    using Problem = CheckedAudioInput::Problem;

    /** Reads the open file through its descriptor, noting short and failed reads in the watch. */
    class WatchedInputStream : public juce::InputStream
    {
    public:
        explicit WatchedInputStream (std::shared_ptr<CheckedAudioInput::Watch> w) : watch (std::move (w)) {}

        juce::int64 getTotalLength() override { return watch->sizeAtOpen; }
        bool isExhausted() override { return position >= watch->sizeAtOpen; }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            position = juce::jmax ((juce::int64) 0, newPosition);
            return true;
        }

        int read (void* destination, int numBytes) override
        {
            if (numBytes <= 0)
                return 0;

            auto* out = static_cast<char*> (destination);
            int total = 0;
            int error = 0;

            while (total < numBytes)
            {
                const auto got = ::pread (watch->fd, out + total, (size_t) (numBytes - total), (off_t) position);

                if (got < 0 && errno == EINTR)
                    continue;

                if (got <= 0)
                {
                    error = got < 0 ? errno : 0;
                    break;
                }

                total += (int) got;
                position += got;
            }

            if (watch->watchingSamples)
            {
                if (error != 0)
                    watch->fail ("The file could not be read (" + juce::String (std::strerror (error)) + ")");
                else if (total < numBytes && watch->shortReadsFail)
                    watch->fail ("The file holds less audio than its header announces");
            }

            return total;
        }

    private:
        std::shared_ptr<CheckedAudioInput::Watch> watch;
        juce::int64 position = 0;
    };

    bool isPcmContainer (const juce::AudioFormatReader& reader)
    {
        return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
    }

    bool decodableWidth (bool floatingPoint, unsigned int bits)
    {
        if (floatingPoint)
            return bits == 32 || bits == 64;

        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }

    juce::String sampleFormatText (bool floatingPoint, unsigned int bits)
    {
        return "Its samples are " + juce::String (bits) + "-bit " + (floatingPoint ? "floats" : "integers")
               + ", which cannot be decoded exactly";
    }

    /** The sample format a WAV file's fmt chunk names, for a file JUCE's reader refused: true when one was found. */
    bool wavSampleFormat (int fd, bool& floatingPoint, unsigned int& bits)
    {
        juce::uint8 head[4096];
        const auto got = ::pread (fd, head, sizeof (head), 0);

        if (got < 12 || std::memcmp (head, "RIFF", 4) != 0 || std::memcmp (head + 8, "WAVE", 4) != 0)
            return false;

        for (ssize_t p = 12; p + 8 <= got;)
        {
            const auto size = (ssize_t) juce::ByteOrder::littleEndianInt (head + p + 4);

            if (std::memcmp (head + p, "fmt ", 4) == 0)
            {
                if (p + 8 + 16 > got || size < 16)
                    return false;

                const auto tag = juce::ByteOrder::littleEndianShort (head + p + 8);
                floatingPoint = tag == 3;
                bits = juce::ByteOrder::littleEndianShort (head + p + 8 + 14);
                return tag == 1 || tag == 3 || tag == 0xfffe;
            }

            if (size < 0)
                return false;

            p += 8 + size + (size & 1);
        }

        return false;
    }

    /** The smallest header before the sample data: RIFF, fmt and data chunk headers for WAV; FORM, COMM and SSND
        for AIFF. */
    juce::int64 minimumHeaderBytes (const juce::AudioFormatReader& reader)
    {
        return reader.getFormatName() == "WAV file" ? 44 : 54;
    }

    /** True when the file ends exactly with a complete Ogg page that is marked as the stream's last. */
    bool oggEndsWithLastPage (int fd, juce::int64 size)
    {
        constexpr juce::int64 maxPageBytes = 27 + 255 + 255 * 255;
        const auto tailBytes = juce::jmin (size, maxPageBytes);
        juce::HeapBlock<uint8_t> tail ((size_t) tailBytes);
        const auto tailStart = size - tailBytes;

        if (::pread (fd, tail.get(), (size_t) tailBytes, (off_t) tailStart) != (ssize_t) tailBytes)
            return false;

        for (auto p = tailBytes - 27; p >= 0; --p)
        {
            const auto* page = tail.get() + p;

            if (page[0] != 'O' || page[1] != 'g' || page[2] != 'g' || page[3] != 'S')
                continue;

            const int numSegments = page[26];

            if (p + 27 + numSegments > tailBytes)
                continue;

            juce::int64 pageBytes = 27 + numSegments;

            for (int i = 0; i < numSegments; ++i)
                pageBytes += page[27 + i];

            if (p + pageBytes == tailBytes)
                return (page[5] & 0x04) != 0;
        }

        return false;
    }

    /** What reading a file with one format gave: a reader, or a refusal that ends the search, or neither (the
        file is not of this format, and the stream is still there for the next one). */
    struct Attempt
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        Problem problem = Problem::notDecodable;
        juce::String reason;
        bool decided = false;
    };

    /** FLAC and Ogg Vorbis files are read by our own readers; the stream passes to the reader once one is made. */
    Attempt readWith (juce::AudioFormat& format, std::unique_ptr<juce::InputStream>& stream,
                      const std::shared_ptr<CheckedAudioInput::Watch>& watch)
    {
        Attempt attempt;
        stream->setPosition (0);
        const auto noteFailure = [watch] (const juce::String& reason) { watch->fail (reason); };

        if (format.getFormatName() == "FLAC file")
        {
            if (! FlacStreamReader::looksLikeFlac (*stream))
                return attempt;

            auto flac = std::make_unique<FlacStreamReader> (stream.release());
            attempt.decided = true;

            if (flac->getOpenProblem() != FlacStreamReader::OpenProblem::none)
            {
                attempt.problem = flac->getOpenProblem() == FlacStreamReader::OpenProblem::truncated
                                      ? Problem::truncated
                                      : Problem::damaged;
                attempt.reason = flac->getError();
                return attempt;
            }

            flac->onReadError = noteFailure;
            attempt.reader = std::move (flac);
            return attempt;
        }

        if (format.getFormatName() == "Ogg-Vorbis file")
        {
            char magic[4] = {};

            if (stream->read (magic, 4) != 4 || std::memcmp (magic, "OggS", 4) != 0)
                return attempt;

            stream->setPosition (0);
            auto ogg = std::make_unique<OggVorbisStreamReader> (stream.release());
            attempt.decided = true;

            if (! ogg->isVorbis() || ogg->getError().isNotEmpty())
            {
                attempt.problem = ogg->isVorbis() ? Problem::damaged : Problem::notDecodable;
                attempt.reason =
                    ogg->isVorbis() ? ogg->getError() : "It is an Ogg file that does not hold Vorbis audio";
                return attempt;
            }

            ogg->onReadError = noteFailure;
            attempt.reader = std::move (ogg);
            return attempt;
        }

        attempt.reader.reset (format.createReaderFor (stream.get(), false));

        if (attempt.reader != nullptr)
        {
            stream.release(); // the reader owns it now
            attempt.decided = true;
        }

        return attempt;
    }

    Problem checkReader (const juce::AudioFormatReader& reader, const CheckedAudioInput::Watch& watch,
                         juce::String& reason)
    {
        if (reader.numChannels < 1 || reader.numChannels > (unsigned int) CheckedAudioInput::maxChannels)
        {
            reason = "Its header announces " + juce::String (reader.numChannels) + " channels";
            return Problem::badChannelCount;
        }

        if (! (reader.sampleRate >= CheckedAudioInput::minSampleRate
               && reader.sampleRate <= CheckedAudioInput::maxSampleRate))
        {
            reason = "Its sample rate of " + juce::String ((juce::int64) reader.sampleRate)
                     + " Hz is outside 8000 to 384000 Hz";
            return Problem::badSampleRate;
        }

        if (isPcmContainer (reader))
        {
            if (! decodableWidth (reader.usesFloatingPointData, reader.bitsPerSample))
            {
                reason = sampleFormatText (reader.usesFloatingPointData, reader.bitsPerSample);
                return Problem::badSampleFormat;
            }

            const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
            const auto available = (watch.sizeAtOpen - minimumHeaderBytes (reader)) / bytesPerFrame;

            if (reader.lengthInSamples > available)
                return Problem::truncated;
        }

        if (reader.getFormatName() == "Ogg-Vorbis file" && ! oggEndsWithLastPage (watch.fd, watch.sizeAtOpen))
            return Problem::truncated;

        if (reader.lengthInSamples <= 0)
            return Problem::empty;

        return Problem::none;
    }

    juce::String describe (Problem problem)
    {
        switch (problem)
        {
            case Problem::none:
                return {};
            case Problem::notFound:
                return "The file does not exist";
            case Problem::notRegularFile:
                return "It is not a regular file (it is a folder, a device or a pipe)";
            case Problem::unreadable:
                return "The file cannot be opened for reading";
            case Problem::notDecodable:
                return "It is not a WAV, AIFF, FLAC or Ogg Vorbis file that can be decoded";
            case Problem::badChannelCount:
                return "Its channel count cannot be read";
            case Problem::badSampleRate:
                return "Its sample rate cannot be read";
            case Problem::badSampleFormat:
                return "Its samples cannot be decoded exactly";
            case Problem::empty:
                return "It holds no audio";
            case Problem::truncated:
                return "It is cut short: its header announces more audio than the file holds";
            case Problem::damaged:
                return "It is damaged";
            case Problem::unmixableChannels:
                return "Its channels have no known layout to mix down to stereo";
        }

        return {};
    }
} // namespace

//==============================================================================
CheckedAudioInput::CheckedAudioInput (CheckedAudioInput&&) noexcept = default;
CheckedAudioInput& CheckedAudioInput::operator= (CheckedAudioInput&&) noexcept = default;
CheckedAudioInput::~CheckedAudioInput() = default;

CheckedAudioInput CheckedAudioInput::open (const juce::File& file, juce::AudioFormat& format, Channels channels)
{
    return openWith (file, &format, nullptr, channels);
}

CheckedAudioInput CheckedAudioInput::open (const juce::File& file, juce::AudioFormatManager& formats, Channels channels)
{
    return openWith (file, nullptr, &formats, channels);
}

CheckedAudioInput CheckedAudioInput::openWith (const juce::File& file, juce::AudioFormat* format,
                                               juce::AudioFormatManager* formats, Channels channels)
{
    auto input = openUnrecorded (file, format, formats, channels);

    if (input.problem != Problem::none && input.refusal.isEmpty())
        input.refusal = describe (input.problem);

    failureRecord().note (file.getFullPathName(), input.refusal);
    return input;
}

CheckedAudioInput CheckedAudioInput::openUnrecorded (const juce::File& file, juce::AudioFormat* format,
                                                     juce::AudioFormatManager* formats, Channels channels)
{
    CheckedAudioInput input;
    const auto path = file.getFullPathName();
    struct stat info;

    // stat() follows symlinks: what counts is the file they lead to. Anything but a regular file could block a
    // reader (a FIFO without a writer) or never end (a device).
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
    {
        input.problem = errno == EACCES ? Problem::unreadable : Problem::notFound;
        return input;
    }

    if (! S_ISREG (info.st_mode))
    {
        input.problem = Problem::notRegularFile;
        return input;
    }

    // Opened without waiting, and checked again on the open descriptor, in case the path changed in between.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
    {
        input.problem = Problem::unreadable;
        return input;
    }

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        input.problem = Problem::notRegularFile;
        return input;
    }

    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    input.watch = std::make_shared<Watch> (fd, (juce::int64) info.st_size, path);

    if (info.st_size == 0)
    {
        input.problem = Problem::empty;
        return input;
    }

    std::unique_ptr<juce::InputStream> stream = std::make_unique<WatchedInputStream> (input.watch);
    Attempt attempt;

    if (format != nullptr)
    {
        attempt = readWith (*format, stream, input.watch);
    }
    else
    {
        // The format for the extension first, then the others, as JUCE's manager does.
        juce::Array<juce::AudioFormat*> order;

        for (auto* f : *formats)
            if (f->canHandleFile (file))
                order.add (f);

        for (auto* f : *formats)
            order.addIfNotAlreadyThere (f);

        for (auto* f : order)
        {
            attempt = readWith (*f, stream, input.watch);

            if (attempt.decided)
                break;
        }
    }

    if (attempt.reader == nullptr)
    {
        input.problem = attempt.problem;
        input.refusal = attempt.reason;

        // JUCE's WAV reader refuses sample widths it has no conversion for: name the width.
        bool floatingPoint = false;
        unsigned int bits = 0;

        if (! attempt.decided && wavSampleFormat (fd, floatingPoint, bits) && ! decodableWidth (floatingPoint, bits))
        {
            input.problem = Problem::badSampleFormat;
            input.refusal = sampleFormatText (floatingPoint, bits);
        }

        return input;
    }

    auto reader = std::move (attempt.reader);
    input.problem = checkReader (*reader, *input.watch, input.refusal);

    if (input.problem != Problem::none)
        return input;

    if (reader->numChannels > 2 && channels == Channels::stereo)
    {
        // An engine that takes two channels gets all of them, mixed down to two here.
        const auto channelOrder = StereoDownmixReader::channelOrderOf (*reader);

        if (! StereoDownmixReader::canMix (channelOrder))
        {
            input.problem = Problem::unmixableChannels;
            input.refusal =
                "Its " + juce::String (reader->numChannels) + " channels have no known layout to mix down to stereo";
            return input;
        }

        reader = std::make_unique<StereoDownmixReader> (std::move (reader), channelOrder);
    }

    input.watch->shortReadsFail = isPcmContainer (*reader);
    input.watch->watchingSamples = true;
    input.reader = std::move (reader);
    return input;
}

juce::AudioFormatReader* CheckedAudioInput::releaseReader() noexcept
{
    readerHandedOver = readerHandedOver || reader != nullptr;
    return reader.release();
}

bool CheckedAudioInput::isRegularFile (const juce::File& file)
{
    struct stat info;
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

void CheckedAudioInput::close()
{
    if (watch != nullptr && refusal.isEmpty())
        refusal = watch->getReason();

    reader.reset();
    watch.reset();
}

bool CheckedAudioInput::readFailed() const
{
    if (watch == nullptr)
        return true;

    if (! watch->failed && watch->currentSize() != watch->sizeAtOpen)
        watch->fail ("The file changed while it was being read");

    return watch->failed;
}

juce::String CheckedAudioInput::getReason() const
{
    if (refusal.isNotEmpty() || watch == nullptr)
        return refusal;

    return watch->getReason();
}

juce::String CheckedAudioInput::getLastFailureReason (const juce::File& file)
{
    return failureRecord().reasonFor (file.getFullPathName());
}
