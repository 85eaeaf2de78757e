#include "CheckedAudioInput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/** The open file shared by the stream under the reader and the CheckedAudioInput: the descriptor, the size it had
    when it was opened, and what went wrong while reading. */
struct CheckedAudioInput::Watch
{
    Watch (int descriptor, juce::int64 size) : fd (descriptor), sizeAtOpen (size) {}
    ~Watch() { ::close (fd); }

    juce::int64 currentSize() const
    {
        struct stat info;
        return ::fstat (fd, &info) == 0 ? (juce::int64) info.st_size : -1;
    }

    const int fd;
    const juce::int64 sizeAtOpen;
    /** Set once the header has been read: from then on every read is one of sample data. */
    std::atomic<bool> watchingSamples { false };
    /** A short read counts only for formats whose reader reads exactly the sample data (WAV, AIFF); the
        compressed formats read ahead and come to the file's end in the normal way. */
    bool shortReadsFail = false;
    std::atomic<bool> failed { false };

    JUCE_DECLARE_NON_COPYABLE (Watch)
};

namespace
{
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
            bool error = false;

            while (total < numBytes)
            {
                const auto got = ::pread (watch->fd, out + total, (size_t) (numBytes - total), (off_t) position);

                if (got < 0 && errno == EINTR)
                    continue;

                if (got <= 0)
                {
                    error = got < 0;
                    break;
                }

                total += (int) got;
                position += got;
            }

            if (watch->watchingSamples && (error || (total < numBytes && watch->shortReadsFail)))
                watch->failed = true;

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

    bool decodableWidth (const juce::AudioFormatReader& reader)
    {
        const auto bits = reader.bitsPerSample;

        if (reader.usesFloatingPointData)
            return bits == 32 || bits == 64;

        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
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

    using Problem = CheckedAudioInput::Problem;

    Problem checkReader (const juce::AudioFormatReader& reader, const CheckedAudioInput::Watch& watch)
    {
        if (reader.numChannels < 1 || reader.numChannels > (unsigned int) CheckedAudioInput::maxChannels)
            return Problem::badChannelCount;

        if (! (reader.sampleRate >= CheckedAudioInput::minSampleRate
               && reader.sampleRate <= CheckedAudioInput::maxSampleRate))
            return Problem::badSampleRate;

        if (isPcmContainer (reader))
        {
            if (! decodableWidth (reader))
                return Problem::badSampleFormat;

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
} // namespace

//==============================================================================
CheckedAudioInput::CheckedAudioInput (CheckedAudioInput&&) noexcept = default;
CheckedAudioInput& CheckedAudioInput::operator= (CheckedAudioInput&&) noexcept = default;
CheckedAudioInput::~CheckedAudioInput() = default;

CheckedAudioInput CheckedAudioInput::open (const juce::File& file, juce::AudioFormat& format)
{
    return openWith (file, &format, nullptr);
}

CheckedAudioInput CheckedAudioInput::open (const juce::File& file, juce::AudioFormatManager& formats)
{
    return openWith (file, nullptr, &formats);
}

CheckedAudioInput CheckedAudioInput::openWith (const juce::File& file, juce::AudioFormat* format,
                                               juce::AudioFormatManager* formats)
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
    input.watch = std::make_shared<Watch> (fd, (juce::int64) info.st_size);

    if (info.st_size == 0)
    {
        input.problem = Problem::empty;
        return input;
    }

    auto stream = std::make_unique<WatchedInputStream> (input.watch);
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (format != nullptr)
    {
        reader.reset (format->createReaderFor (stream.get(), false));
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
            stream->setPosition (0);
            reader.reset (f->createReaderFor (stream.get(), false));

            if (reader != nullptr)
                break;
        }
    }

    if (reader == nullptr)
    {
        input.problem = Problem::notDecodable;
        return input;
    }

    stream.release(); // the reader owns it now
    input.problem = checkReader (*reader, *input.watch);

    if (input.problem != Problem::none)
        return input;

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
    reader.reset();
    watch.reset();
}

bool CheckedAudioInput::readFailed() const
{
    return watch == nullptr || watch->failed || watch->currentSize() != watch->sizeAtOpen;
}
