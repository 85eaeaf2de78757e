#include "capture/TrackCutter.h"

#include "app/AppModel.h"
#include "capture/CaptureController.h"

#include <limits>

int TrackCutter::leadBlocksFor (int sampleRate, int blockSize)
{
    if (sampleRate <= 0 || blockSize <= 0)
        return 0;

    return (sampleRate / 2 + blockSize - 1) / blockSize;
}

int TrackCutter::blocksIn (int seconds, int sampleRate, int blockSize)
{
    if (blockSize <= 0)
        return 0;

    const auto blocks = (juce::int64) seconds * sampleRate / blockSize;
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) std::numeric_limits<int>::max(), blocks);
}

void TrackCutter::start (int sampleRate, int blockSize)
{
    leadBlocks = leadBlocksFor (sampleRate, blockSize);
    held = 0;
    blocksInFile = 0;
}

TrackCutter::Step TrackCutter::step (CaptureState& s, std::atomic<int>& recordState, float level, int threshold, int n,
                                     bool splitRequested)
{
    Step r;
    bool trackBegins = false;

    // The threshold is an integer compared with the float level: a level equal to it is sound.
    if ((float) threshold > level)
    {
        ++s.silentBlocks;
    }
    else
    {
        s.silentBlocks = 0;
        s.soundSeen = true;
        s.soundSamples += n;

        if (s.trackBlocks == 0)
        {
            trackBegins = true;
            r.trackMessage = true;
            r.firstTrack = recordState != RecordState::trackStarted;
            r.nextFile = ! r.firstTrack;
            recordState = RecordState::trackStarted;

            // The held blocks (at most one lead, all past the previous track's minimum gap) open the new file.
            r.heldToFile = held > 0;
            blocksInFile = held;
            held = 0;
        }

        ++s.trackBlocks;
    }

    // A split by the user is served only inside a track whose file has blocks, up to the end of its minimum gap.
    if (splitRequested && ! trackBegins && s.trackBlocks > 0 && blocksInFile > 0
        && s.silentBlocks <= s.minSilenceBlocks)
    {
        r.nextFile = true;
        r.trackMessage = true;
        blocksInFile = 0;
    }

    const bool inRun = recordState == RecordState::trackStarted;

    if (inRun && s.silentBlocks <= s.minSilenceBlocks)
    {
        r.destination = Destination::file;
    }
    else
    {
        if (inRun && s.soundSeen)
        {
            r.staled = true;
            s.trackBlocks = 0;
            s.soundSeen = false;
        }

        r.destination = leadBlocks > 0 ? Destination::hold : (inRun ? Destination::file : Destination::drop);
    }

    if (s.silentBlocks > s.silenceLengthBlocks)
    {
        // The end of the run: the last track ends with its minimum gap. Only a stop length shorter than the gap
        // ends it with this block; the held blocks lie past the gap.
        r.endOfRun = true;
        r.anySound = s.soundSamples > 0;

        if (inRun)
        {
            r.dropHeld = held > 0;
            r.destination = s.silentBlocks <= s.minSilenceBlocks ? Destination::file : Destination::drop;
            held = 0;
        }
        else
        {
            r.destination = Destination::drop; // the lead-in held so far is never written
        }

        s.silentBlocks = 0;
    }

    if (r.destination == Destination::hold)
    {
        if (held == leadBlocks)
        {
            r.releaseOldest = inRun;
            r.dropOldest = ! inRun;
        }
        else
        {
            ++held;
        }
    }

    if (r.destination == Destination::file || r.releaseOldest)
        ++blocksInFile;

    return r;
}
