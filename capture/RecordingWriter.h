#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <functional>

/** The capture file being recorded: names the track files of one folder (Track1.wav, Track2.wav, ... with the
    fallback Track01.wav, ...), writes each as a 16-bit stereo WAV file at the capture's rate and keeps the current
    track number. Bound to one folder; its owner, the capture controller, makes a new one for another folder.

    The device callback never touches the disk: write() rounds the block to 16 bits into a FIFO that holds at least
    four seconds of audio, and a background thread of the writer drains it, opening, finishing and naming the track
    files in the order the blocks were handed over. A block belongs to the track number current when write() took
    it, so a cut lies exactly where the caller changed the number. A new track's file takes the first number from
    there whose Track file (either name) is not on disk, so no earlier recording is replaced. When a file is
    complete the thread checks it on disk and tells its listener, which lists it (a file cut short is kept, as it
    holds the user's audio, and reported as a write error). While a file is open the thread brings its header up to date at least twice a
    second, so that after a crash or a kill the file reads back with all that was written up to then.

    Finishing a file is handed over like a block: whoever stops a capture asks for the file to be finished and for a
    mark to be reported after it, and goes on; the listener hears of the mark once the file is complete.

    One thread at a time hands blocks over and changes the number: the device callback while it is installed, its
    owner (the capture controller) otherwise. */
class RecordingWriter
{
public:
    /** What the writer's thread reports, on that thread. */
    struct Listener
    {
        virtual ~Listener() = default;
        /** A track file was finished and closed (one cut short too, after trackFileFailed). */
        virtual void trackFileFinished (const juce::String& path) = 0;
        /** A track file could not be created, written or completed on disk. */
        virtual void trackFileFailed (const juce::String& path) = 0;
        /** Everything handed over before the mark is done. */
        virtual void markReached (juce::int64 mark) = 0;
    };

    /** A writer for the track files of a folder, numbering from track (at least 1), writing files at sampleRate. */
    RecordingWriter (const juce::String& folder, int track, int sampleRate, Listener* listener = nullptr);
    /** Waits until everything handed over is on disk. A writer whose disk may not come back goes to abandon(). */
    ~RecordingWriter();

    /** Lets the writer's thread finish what it holds, on its own time, and deletes the writer afterwards; nothing is
        reported to the listener any more. Returns at once. */
    static void abandon (std::unique_ptr<RecordingWriter> writer);
    /** Waits until every abandoned writer is gone (false after the timeout). */
    static bool waitForAbandonedWriters (int timeoutMs);

    /** Hands n samples of each channel over for the current track file. Never blocks, allocates or locks. False
        when a channel is missing or the FIFO has no room for them (the disk is behind by more than its size). */
    bool write (const float* left, const float* right, int n);
    /** Finishes the open file once every block handed over before is on disk, and waits for it; the remembered
        file name and the number stay. Not for the device callback, nor for the message thread. */
    void closeFile();
    /** Asks for the open file to be finished after the blocks handed over before, without waiting (the device
        callback at the end of a run); with keepFrames of 0 or more the file is cut back to its first keepFrames
        frames. False when the FIFO is full. */
    bool endFile (juce::int64 keepFrames = -1);
    /** Asks for the open file to be finished after the blocks handed over before and for the mark to be reported
        once it is complete, without waiting. False (and nothing handed over) when the FIFO has no room for both. */
    bool endFileAndMark (juce::int64 mark);
    /** Waits until every block and finish handed over so far has been done, at most timeoutMs (-1: no limit);
        false when the time ran out. Not for the device callback, nor for the message thread. */
    bool waitUntilWritten (int timeoutMs = -1);
    /** True when everything handed over has been done. */
    bool isIdle() const;

    /** The path of the file last opened. */
    juce::String getFileName() const;
    void setFileName (const juce::String& name);
    int getTrackNumber() const { return trackNumber; }
    /** The number in the name of the file the current track number's blocks go to: the open file's once the
        writer's thread has opened it (it skips numbers whose files are on disk), else the current number. */
    int getFileNumber() const;
    void setTrackNumber (int n);
    int addToTrackNumber (int d);
    /** Samples per channel that reached the file of the current track number: 0 until its first block. */
    juce::int64 getSamplesWritten() const;
    /** Samples per channel handed over for the current track number so far (what its file will hold). */
    juce::int64 getSamplesQueued() const { return samplesQueued; }
    juce::String getDir() const { return dir; }
    /** True while a file of the current track number is open. */
    bool hasOpenFile() const;

    int getSampleRate() const { return sampleRate; }
    /** The rate of the files opened from now on (each capture start takes the device's rate). */
    void setSampleRate (int rate) { sampleRate = rate; }
    /** Makes room for blocks of this many samples and for four seconds at the current rate, so that handing blocks
        over does not allocate. Not while blocks are being handed over. */
    void reserve (int maxBlockSize);
    /** Frames the FIFO holds. */
    int getCapacity() const { return capacity; }

    /** The file name of a track number in a folder, the plain form or the fallback with a leading zero. */
    static juce::String trackFileName (const juce::String& folder, int number, bool fallback);
    /** True when neither name of the number is taken in the folder. */
    static bool isNumberFree (const juce::String& folder, int number);

    /** Cuts a complete WAV file as JUCE's writer makes it (RIFF or RF64) back to its first `frames` frames: the
        sizes in its header are rewritten and the file is truncated. False when the file is not such a file or
        cannot be changed; a file no longer than that is left as it is. */
    static bool cutWavFile (const juce::File& file, juce::int64 frames);

    /** How often, at the longest, the header of the open file is brought up to date. */
    static constexpr juce::uint32 headerUpdateMs = 500;

    /** Tests: wraps the stream of every track file opened from now on (for example in a slow one). */
    using StreamWrapper = std::function<std::unique_ptr<juce::OutputStream> (std::unique_ptr<juce::OutputStream>)>;
    static void setStreamWrapper (StreamWrapper wrapper);

private:
    class DiskThread;
    struct Command
    {
        enum class Type
        {
            block,
            finish,
            mark
        };

        Type type = Type::block;
        int trackNumber = 0;
        int frames = 0;
        juce::int64 mark = 0;
        juce::int64 keepFrames = -1; // a finish: the frames the file is cut back to, or -1
    };

    bool pushCommand (const Command& command);
    /** Calls the listener, if there still is one (the writer's thread). */
    void report (const std::function<void (Listener&)>& call);

    std::atomic<int> trackNumber { 1 };
    juce::String dir;
    int sampleRate = 44100;
    int numChannels = 2;

    // The FIFO: 16-bit values in the upper half of 32-bit words, one array per channel, and the commands that say
    // which frames belong to which track number.
    int capacity = 0;
    juce::HeapBlock<int> fifoLeft, fifoRight;
    std::unique_ptr<juce::AbstractFifo> frames;
    static constexpr int numCommandSlots = 32768;
    juce::HeapBlock<Command> commands;
    juce::AbstractFifo commandFifo { numCommandSlots };
    std::atomic<juce::int64> commandsPushed { 0 };
    juce::int64 samplesQueued = 0;

    juce::CriticalSection listenerLock;
    Listener* listener = nullptr;

    std::unique_ptr<DiskThread> disk;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingWriter)
};
