#include "CheckedAudioInput.h"

#include <cerrno>
#include <cstring>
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

    juce::uint8 flacCrc8 (const juce::uint8* data, size_t size)
    {
        juce::uint8 crc = 0;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];

            for (int bit = 0; bit < 8; ++bit)
                crc = (juce::uint8) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }

        return crc;
    }

    juce::uint16 flacCrc16 (const juce::uint8* data, size_t size)
    {
        juce::uint16 crc = 0;

        for (size_t i = 0; i < size; ++i)
        {
            crc = (juce::uint16) (crc ^ (data[i] << 8));

            for (int bit = 0; bit < 8; ++bit)
                crc = (juce::uint16) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
        }

        return crc;
    }

    /** The first sample and the block size a FLAC frame header at data announces, when it is one (its CRC-8
        holds); fixedBlockSize is the stream's block size, by which a frame number counts. */
    bool parseFlacFrameHeader (const juce::uint8* data, size_t available, juce::int64 fixedBlockSize,
                               juce::int64& firstSample, juce::int64& blockSize)
    {
        if (available < 6 || data[0] != 0xff || (data[1] & 0xfe) != 0xf8)
            return false;

        const bool variable = (data[1] & 1) != 0;
        const int blockCode = data[2] >> 4, rateCode = data[2] & 15;
        size_t pos = 4;

        // The frame or sample number, coded like UTF-8 in up to seven bytes.
        int extra = 0;
        juce::int64 number = data[pos];

        if (number >= 0xfe)
            extra = 6, number = 0;
        else if (number >= 0xfc)
            extra = 5, number &= 1;
        else if (number >= 0xf8)
            extra = 4, number &= 3;
        else if (number >= 0xf0)
            extra = 3, number &= 7;
        else if (number >= 0xe0)
            extra = 2, number &= 15;
        else if (number >= 0xc0)
            extra = 1, number &= 31;
        else if (number >= 0x80)
            return false;

        ++pos;

        for (int i = 0; i < extra; ++i, ++pos)
        {
            if (pos >= available || (data[pos] & 0xc0) != 0x80)
                return false;

            number = (number << 6) | (data[pos] & 0x3f);
        }

        if (blockCode == 0)
            return false;

        if (blockCode == 1)
            blockSize = 192;
        else if (blockCode <= 5)
            blockSize = 576 << (blockCode - 2);
        else if (blockCode >= 8)
            blockSize = 256 << (blockCode - 8);

        if (blockCode == 6 || blockCode == 7)
        {
            const size_t bytes = blockCode == 6 ? 1 : 2;

            if (pos + bytes > available)
                return false;

            blockSize = (bytes == 1 ? data[pos] : (data[pos] << 8 | data[pos + 1])) + 1;
            pos += bytes;
        }

        pos += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14 ? 2 : 0);

        if (rateCode == 15 || pos >= available || flacCrc8 (data, pos) != data[pos])
            return false;

        firstSample = variable ? number : number * fixedBlockSize;
        return true;
    }

    /** True when the FLAC file ends exactly with a complete frame (its CRC-16 holds) that ends at the stream's
        last sample: a cut file would otherwise be padded with silence by the reader. */
    bool flacEndsWithLastFrame (int fd, juce::int64 size, juce::int64 totalSamples)
    {
        // STREAMINFO comes first: its minimum block size (the block size of a fixed-size stream) and its
        // largest frame, which bounds how far back the last frame can start.
        juce::uint8 info[22];

        if (::pread (fd, info, sizeof (info), 0) != (ssize_t) sizeof (info) || std::memcmp (info, "fLaC", 4) != 0)
            return false;

        const juce::int64 fixedBlockSize = info[8] << 8 | info[9];
        const juce::int64 maxFrameBytes = info[15] << 16 | info[16] << 8 | info[17];
        const auto tailBytes = juce::jmin (size, maxFrameBytes > 0 ? maxFrameBytes + 16 : (juce::int64) 1 << 20);
        juce::HeapBlock<juce::uint8> tail ((size_t) tailBytes);
        const auto tailStart = size - tailBytes;

        if (::pread (fd, tail.get(), (size_t) tailBytes, (off_t) tailStart) != (ssize_t) tailBytes)
            return false;

        const auto crcAtEnd = (juce::uint16) (tail[tailBytes - 2] << 8 | tail[tailBytes - 1]);

        for (auto p = tailBytes - 8; p >= 0; --p)
        {
            juce::int64 firstSample = 0, blockSize = 0;

            if (parseFlacFrameHeader (tail.get() + p, (size_t) (tailBytes - p), fixedBlockSize, firstSample, blockSize)
                && flacCrc16 (tail.get() + p, (size_t) (tailBytes - p - 2)) == crcAtEnd)
                return firstSample + blockSize == totalSamples;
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

        if (reader.getFormatName() == "FLAC file" && reader.lengthInSamples > 0
            && ! flacEndsWithLastFrame (watch.fd, watch.sizeAtOpen, reader.lengthInSamples))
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
