#pragma once

#include <JuceHeader.h>
#include <atomic>

struct CaptureState;

/** The silence and track state machine of a recording run: told the level of each block, it decides where the
    block goes (into the open track file, held back, or dropped), when a track begins or ends, when the user's split
    is served and when the run ends by silence. It keeps its counts in the shared CaptureState and the model's
    record state, and touches nothing else: the device callback carries out what each step says.

    Every block from the first track's first sound block to the last track's end goes into exactly one track file.
    The blocks of a gap go on into the open file, but those past the minimum gap are held back (up to the lead of
    0.5 s in whole blocks): when the next track's first sound block comes, the held blocks open the new file, so the
    cut lies one lead before that block and never before the end of the previous track's minimum gap. Before the
    first track the same lead of held blocks opens the first file; older lead-in blocks are dropped. A run that
    ends by silence ends its last track with the minimum gap: the held blocks and the rest of the stop length are
    not part of it (the device callback has the writer cut the file back to the end of the minimum gap, which
    "staled" marks). */
class TrackCutter
{
public:
    /** Where the block of a step goes. */
    enum class Destination
    {
        drop, // lead-in before the first track, beyond the lead
        file, // into the open track file
        hold // held back: a gap past the minimum, or the lead-in
    };

    struct Step
    {
        bool trackMessage = false; // "TRACK": a track begins, or the user's split was served
        bool firstTrack = false; // the run's first track begins: the writer takes the run's first number
        bool nextFile = false; // the open file is complete; what follows goes to the next number
        bool heldToFile = false; // the held blocks go into the file (after any cut), before this block
        bool releaseOldest = false; // the oldest held block goes into the open file (the hold is full)
        bool dropOldest = false; // the oldest held block is dropped (the hold is full, no track yet)
        bool dropHeld = false; // every held block is dropped (the run ends past the last track's minimum gap)
        Destination destination = Destination::drop;
        bool staled = false; // "STALED": the silence after a track passed the minimum gap
        bool endOfRun = false; // the silence passed the stop length: the run ends with this block
        bool anySound = false; // with endOfRun: whether the run had a sound block
    };

    /** Prepares a run: the lead in whole blocks (at least half a second) and no block held. */
    void start (int sampleRate, int blockSize);

    /** One block of n samples at the given level, compared with the threshold; splitRequested is a pending split
        of the user (taken by this step either way). */
    Step step (CaptureState& state, std::atomic<int>& recordState, float level, int threshold, int n,
               bool splitRequested);

    /** Blocks of lead: how many blocks may be held at once. */
    int getLeadBlocks() const noexcept { return leadBlocks; }
    /** Blocks held now. */
    int getNumHeld() const noexcept { return held; }

    /** The number of blocks of lead for a rate and block size: half a second, rounded up to whole blocks. */
    static int leadBlocksFor (int sampleRate, int blockSize);
    /** The whole blocks in a length of seconds at a rate, counted in 64 bits (a stop length of hours at a high rate
        does not overflow) and kept within an int. */
    static int blocksIn (int seconds, int sampleRate, int blockSize);

private:
    int leadBlocks = 0;
    int held = 0;
    int blocksInFile = 0;
};
