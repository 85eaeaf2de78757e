#include "capture/TrackCutter.h"

#include "app/AppModel.h"
#include "capture/CaptureController.h"

int TrackCutter::leadBlocksFor (int sampleRate, int blockSize)
{
    if (sampleRate <= 0 || blockSize <= 0)
        return 0;

    return (sampleRate / 2 + blockSize - 1) / blockSize;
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

    // A split by the user is served only inside a track whose file has blocks.
    if (splitRequested && ! trackBegins && s.trackBlocks > 0 && blocksInFile > 0)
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
        // The end of the run: in a run, the held blocks and this one complete the last file.
        r.endOfRun = true;
        r.anySound = s.soundSamples > 0;
        s.silentBlocks = 0;

        if (inRun)
        {
            r.heldToFile = r.heldToFile || held > 0;
            r.destination = Destination::file;
            held = 0;
        }
        else
        {
            r.destination = Destination::drop; // the lead-in held so far is never written
        }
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
