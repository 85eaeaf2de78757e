#include "capture/RecordingWriter.h"

#include "base/SampleConversion.h"
#include "base/FileRules.h"
#include "base/VerifiedOutput.h"

#include <cerrno>

#include <cstring>

namespace
{
    std::atomic<int> abandonedWriters { 0 };

    /** Writes one word of every page, so that the device callback never meets a page the system has yet to map
        (a fault can wait for the process's memory lock while another thread maps memory). */
    template <typename T>
    void touchPages (T* data, int count)
    {
        auto* bytes = reinterpret_cast<volatile char*> (data);
        const auto size = (size_t) count * sizeof (T);

        for (size_t i = 0; i < size; i += 4096)
            bytes[i] = bytes[i];
    }

    RecordingWriter::StreamWrapper& streamWrapper()
    {
        static RecordingWriter::StreamWrapper wrapper;
        return wrapper;
    }
}

//==============================================================================
/** The background thread that drains the FIFO to disk. It alone opens, writes, finishes and checks track files. */
class RecordingWriter::DiskThread : public juce::Thread
{
public:
    explicit DiskThread (RecordingWriter& w) : juce::Thread ("Recording writer"), owner (w) {}

    ~DiskThread() override
    {
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1); // every block handed over reaches the disk
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            const bool any = serve();
            updateHeaderIfDue();

            if (! any)
                wait (5);
        }

        serve();
        finishFile (-1);
    }

    /** Handles every command that is ready; false when there was none. */
    bool serve()
    {
        bool any = false;

        while (owner.commandFifo.getNumReady() > 0)
        {
            int start1, size1, start2, size2;
            owner.commandFifo.prepareToRead (1, start1, size1, start2, size2);
            const auto command = owner.commands[size1 > 0 ? start1 : start2];

            if (command.type == Command::Type::block)
                writeBlock (command);
            else if (command.type == Command::Type::finish)
                finishFile (command.keepFrames);
            else
                owner.report ([&] (RecordingWriter::Listener& l) { l.markReached (command.mark); });

            owner.commandFifo.finishedRead (1);
            ++commandsDone;
            done.signal();
            any = true;
        }

        return any;
    }

    juce::String getFileName() const
    {
        const juce::ScopedLock sl (nameLock);
        return fileName;
    }

    void setFileName (const juce::String& name)
    {
        const juce::ScopedLock sl (nameLock);
        fileName = name;
    }

    std::atomic<juce::int64> commandsDone { 0 };
    std::atomic<juce::int64> samplesWritten { 0 };
    std::atomic<int> openTrackNumber { 0 }; // the number handed over with the open file's blocks; 0: none open
    std::atomic<int> openFileNumber { 0 }; // the number in the open file's name
    juce::WaitableEvent done;

private:
    void writeBlock (const Command& command)
    {
        if (attemptedNumber != command.trackNumber || ! fileIsOpen)
        {
            finishFile (-1);
            openFile (command.trackNumber);
        }

        int start1, size1, start2, size2;
        owner.frames->prepareToRead (command.frames, start1, size1, start2, size2);
        writeFrames (start1, size1);
        writeFrames (start2, size2);
        owner.frames->finishedRead (size1 + size2);
    }

    void writeFrames (int start, int n)
    {
        if (n <= 0 || writer == nullptr || fileFailed)
            return;

        const int* channels[] = { owner.fifoLeft + start, owner.fifoRight + start, nullptr };

        if (! writer->write (channels, n) || output->hasFailed())
        {
            fileFailed = true;
            reportError (getFileName(), output->getFailureText());
            return;
        }

        samplesWritten += n;
        headerBehind = true;
    }

    /** Writes the open file's header with what it holds now, at most every headerUpdateMs: a crash or a kill
        leaves a file that reads back with nearly all of it. */
    void updateHeaderIfDue()
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (! headerBehind || writer == nullptr || fileFailed || now - lastHeaderUpdate < headerUpdateMs)
            return;

        lastHeaderUpdate = now;
        headerBehind = false;

        if (! writer->flush() || output->hasFailed())
        {
            fileFailed = true;
            reportError (getFileName(), output->getFailureText());
        }
    }

    void openFile (int requested)
    {
        fileIsOpen = true;
        attemptedNumber = requested;
        fileFailed = false;
        samplesWritten = 0;

        // Never over an earlier recording: the first number from the requested one with neither file on disk.
        int number = juce::jmax (1, requested);

        while (! isNumberFree (owner.dir, number))
            ++number;

        juce::String cause;

        for (const bool fallback : { false, true })
        {
            const auto name = trackFileName (owner.dir, number, fallback);
            setFileName (name);
            auto candidate = std::make_unique<VerifiedOutput> (juce::File (name));
            std::unique_ptr<juce::OutputStream> stream = candidate->open();

            if (stream == nullptr)
            {
                cause = candidate->getFailureText();
                continue;
            }

            if (auto& wrap = streamWrapper())
                stream = wrap (std::move (stream));

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (
                stream.get(), (double) owner.sampleRate, (unsigned int) owner.numChannels, 16, {}, 0));

            if (w == nullptr)
            {
                stream.reset();
                cause = candidate->getFailureText();
                juce::File (name).deleteFile();
                continue;
            }

            stream.release(); // the writer owns the stream now
            writer = std::move (w);
            output = std::move (candidate);
            openFileNumber = number;
            openTrackNumber = requested;
            lastHeaderUpdate = juce::Time::getMillisecondCounter();
            headerBehind = false;
            return;
        }

        // Neither name could be created: the blocks of this number are lost, and the user is told.
        fileFailed = true;
        reportError (trackFileName (owner.dir, number, false), cause);
    }

    void finishFile (juce::int64 keepFrames)
    {
        if (! fileIsOpen)
            return;

        fileIsOpen = false;
        openTrackNumber = 0;

        if (writer == nullptr)
            return;

        writer.reset(); // completes the header and closes the file
        const auto path = getFileName();

        // A file cut short is kept and listed: it is the user's audio. The user is told that it is not whole.
        if (! output->verify() && ! fileFailed)
            reportError (path, output->getFailureText());
        else if (keepFrames >= 0 && keepFrames < samplesWritten && ! cutWavFile (juce::File (path), keepFrames))
            reportError (path, fileErrorText (errno));

        output.reset();
        owner.report ([&] (RecordingWriter::Listener& l) { l.trackFileFinished (path); });
    }

    /** Tells the listener that the file at path failed; why is noted for the message that names it. */
    void reportError (const juce::String& path, const juce::String& cause)
    {
        VerifiedOutput::noteResultFailure (juce::File (path), cause);
        owner.report ([&] (RecordingWriter::Listener& l) { l.trackFileFailed (path); });
    }

    RecordingWriter& owner;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<VerifiedOutput> output;
    bool fileIsOpen = false; // a file was opened, or tried, for attemptedNumber
    int attemptedNumber = 0;
    bool fileFailed = false;
    bool headerBehind = false; // frames were written since the header was last brought up to date
    juce::uint32 lastHeaderUpdate = 0;

    juce::CriticalSection nameLock;
    juce::String fileName;
};

//==============================================================================
RecordingWriter::RecordingWriter (const juce::String& folder, int track, int rate, Listener* l)
    : trackNumber (track >= 1 ? track : 1), dir (folder), sampleRate (rate), commands (numCommandSlots, true),
      listener (l)
{
    touchPages (commands.get(), numCommandSlots);
    reserve (1);
    disk = std::make_unique<DiskThread> (*this);
    disk->startThread();
}

RecordingWriter::~RecordingWriter()
{
    disk.reset();
}

void RecordingWriter::abandon (std::unique_ptr<RecordingWriter> writer)
{
    if (writer == nullptr)
        return;

    {
        const juce::ScopedLock sl (writer->listenerLock);
        writer->listener = nullptr;
    }

    // A thread of its own waits for the disk: whatever reaches it stays in the files, whoever quits goes on.
    ++abandonedWriters;
    juce::Thread::launch (
        [w = writer.release()]
        {
            delete w;
            --abandonedWriters;
        });
}

bool RecordingWriter::waitForAbandonedWriters (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    while (abandonedWriters > 0)
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

void RecordingWriter::report (const std::function<void (Listener&)>& call)
{
    const juce::ScopedLock sl (listenerLock);

    if (listener != nullptr)
        call (*listener);
}

void RecordingWriter::setStreamWrapper (StreamWrapper wrapper)
{
    streamWrapper() = std::move (wrapper);
}

juce::String RecordingWriter::trackFileName (const juce::String& folder, int number, bool fallback)
{
    return folder + juce::File::getSeparatorString() + "Track" + (fallback ? "0" : "") + juce::String (number) + ".wav";
}

bool RecordingWriter::cutWavFile (const juce::File& file, juce::int64 frames)
{
    // The header as JUCE's writer lays it out: RIFF (or RF64) and WAVE, then chunks up to "data"; an RF64 file
    // keeps its sizes in its "ds64" chunk.
    juce::MemoryBlock header;
    {
        juce::FileInputStream in (file);

        if (in.failedToOpen() || in.readIntoMemoryBlock (header, 4096) < 12)
            return false;
    }

    const auto* bytes = static_cast<const char*> (header.getData());
    const auto size = (juce::int64) header.getSize();
    const auto idAt = [bytes] (juce::int64 at, const char* id) { return std::memcmp (bytes + at, id, 4) == 0; };
    const bool rf64 = idAt (0, "RF64");

    if (! (idAt (0, "RIFF") || rf64) || ! idAt (8, "WAVE"))
        return false;

    juce::int64 ds64At = -1, dataAt = -1, dataBytes = 0;
    int blockAlign = 0;

    for (juce::int64 at = 12; at + 8 <= size && dataAt < 0;)
    {
        const auto chunkBytes = (juce::int64) (juce::uint32) juce::ByteOrder::littleEndianInt (bytes + at + 4);

        if (idAt (at, "ds64") && at + 8 + 24 <= size)
            ds64At = at;
        else if (idAt (at, "fmt ") && at + 8 + 14 <= size)
            blockAlign = juce::ByteOrder::littleEndianShort (bytes + at + 8 + 12);
        else if (idAt (at, "data"))
        {
            dataAt = at + 8;
            dataBytes = rf64 && ds64At >= 0 ? (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + ds64At + 8 + 8)
                                            : chunkBytes;
        }

        at += 8 + chunkBytes + (chunkBytes & 1);
    }

    if (dataAt < 0 || blockAlign <= 0 || (rf64 && ds64At < 0))
        return false;

    const auto keptBytes = juce::jmax ((juce::int64) 0, frames) * blockAlign;

    if (keptBytes >= dataBytes)
        return true;

    const auto fileEnd = dataAt + keptBytes + (keptBytes & 1);
    juce::FileOutputStream out (file);

    if (out.failedToOpen())
        return false;

    bool ok = true;

    if (rf64)
    {
        ok = out.setPosition (ds64At + 8) && out.writeInt64 (fileEnd - 8) && out.writeInt64 (keptBytes);
    }
    else
    {
        ok = out.setPosition (4) && out.writeInt ((int) (fileEnd - 8)) && out.setPosition (dataAt - 4)
             && out.writeInt ((int) keptBytes);
    }

    ok = ok && out.setPosition (fileEnd) && out.truncate().wasOk();
    out.flush();
    return ok && ! out.getStatus().failed() && file.getSize() == fileEnd;
}

bool RecordingWriter::isNumberFree (const juce::String& folder, int number)
{
    return ! juce::File (trackFileName (folder, number, false)).exists()
           && ! juce::File (trackFileName (folder, number, true)).exists();
}

void RecordingWriter::reserve (int maxBlockSize)
{
    // Four seconds at the rate, plus the lead a new track hands over at once and two blocks.
    const int needed =
        juce::jmax (1, sampleRate) * 4 + juce::jmax (1, sampleRate) / 2 + 2 * juce::jmax (1, maxBlockSize) + 1;

    if (needed <= capacity)
        return;

    // Only an empty FIFO is replaced (nothing is waiting for the disk); a smaller one still refuses what it cannot
    // hold.
    if (frames != nullptr && (frames->getNumReady() > 0 || commandFifo.getNumReady() > 0))
        return;

    fifoLeft.allocate ((size_t) needed, true);
    fifoRight.allocate ((size_t) needed, true);
    touchPages (fifoLeft.get(), needed);
    touchPages (fifoRight.get(), needed);
    frames = std::make_unique<juce::AbstractFifo> (needed);
    capacity = needed - 1;
}

bool RecordingWriter::pushCommand (const Command& command)
{
    if (commandFifo.getFreeSpace() < 1)
        return false;

    int start1, size1, start2, size2;
    commandFifo.prepareToWrite (1, start1, size1, start2, size2);
    commands[size1 > 0 ? start1 : start2] = command;
    commandFifo.finishedWrite (1);
    ++commandsPushed;
    return true;
}

bool RecordingWriter::write (const float* left, const float* right, int n)
{
    if (left == nullptr || right == nullptr)
        return false;

    if (n <= 0)
        return true;

    if (frames == nullptr || frames->getFreeSpace() < n || commandFifo.getFreeSpace() < 1)
        return false;

    int start1, size1, start2, size2;
    frames->prepareToWrite (n, start1, size1, start2, size2);

    auto convert = [&] (int start, int count, int offset)
    {
        for (int i = 0; i < count; ++i)
        {
            fifoLeft[start + i] = floatToInt16Word (left[offset + i], Int16Scale::times32767);
            fifoRight[start + i] = floatToInt16Word (right[offset + i], Int16Scale::times32767);
        }
    };

    convert (start1, size1, 0);
    convert (start2, size2, size1);
    frames->finishedWrite (size1 + size2);

    Command command;
    command.type = Command::Type::block;
    command.trackNumber = trackNumber;
    command.frames = n;
    pushCommand (command);
    samplesQueued += n;
    return true;
}

bool RecordingWriter::endFile (juce::int64 keepFrames)
{
    Command command;
    command.type = Command::Type::finish;
    command.keepFrames = keepFrames;
    return pushCommand (command);
}

bool RecordingWriter::endFileAndMark (juce::int64 mark)
{
    if (commandFifo.getFreeSpace() < 2)
        return false;

    Command marker;
    marker.type = Command::Type::mark;
    marker.mark = mark;
    endFile();
    pushCommand (marker);
    disk->notify();
    return true;
}

void RecordingWriter::closeFile()
{
    while (! endFile())
        disk->done.wait (50);

    waitUntilWritten();
}

bool RecordingWriter::waitUntilWritten (int timeoutMs)
{
    const auto target = commandsPushed.load();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    disk->notify();

    while (disk->commandsDone < target)
    {
        if (timeoutMs >= 0 && juce::Time::getMillisecondCounter() >= end)
            return false;

        disk->done.wait (timeoutMs >= 0 ? juce::jmin (50, timeoutMs) : 50);
    }

    return true;
}

bool RecordingWriter::isIdle() const
{
    return disk->commandsDone >= commandsPushed;
}

juce::String RecordingWriter::getFileName() const
{
    return disk->getFileName();
}

void RecordingWriter::setFileName (const juce::String& name)
{
    disk->setFileName (name);
}

void RecordingWriter::setTrackNumber (int n)
{
    if (n != trackNumber)
        samplesQueued = 0;

    trackNumber = n;
}

int RecordingWriter::addToTrackNumber (int d)
{
    if (d != 0)
        samplesQueued = 0;

    return trackNumber += d;
}

int RecordingWriter::getFileNumber() const
{
    const int current = trackNumber;
    return disk->openTrackNumber == current ? disk->openFileNumber.load() : current;
}

bool RecordingWriter::hasOpenFile() const
{
    return disk->openTrackNumber == trackNumber;
}

juce::int64 RecordingWriter::getSamplesWritten() const
{
    return hasOpenFile() ? disk->samplesWritten.load() : 0;
}
