#include "app/AppModel.h"
#include "capture/CaptureController.h"
#include "capture/TrackCutter.h"

#include <gtest/gtest.h>
#include <deque>
#include <limits>

namespace
{
    /** A run fed block by block: each step is carried out as the device callback does it, on block indices
        instead of audio, so the table can say which blocks each track file holds and when the events come. */
    struct FedRun
    {
        std::vector<std::vector<int>> files;
        std::string events; // per block: T track, S staled, E end; in that order
        bool anySound = false;

        FedRun (const std::string& pattern, int minBlocks = 10, int stopBlocks = 20)
        {
            const int threshold = 10;
            CaptureState state;
            state.minSilenceBlocks = minBlocks;
            state.silenceLengthBlocks = stopBlocks;
            std::atomic<int> recordState { RecordState::awaitingFirstTrack };
            TrackCutter cutter;
            cutter.start (8000, 800); // ten blocks a second: a lead of five blocks
            EXPECT_EQ (cutter.getLeadBlocks(), 5);
            std::deque<int> held;
            size_t gapEnd = 0; // the blocks of the open file when its track's minimum gap ended
            bool gapEnded = false;

            for (int i = 0; i < (int) pattern.size(); ++i)
            {
                const char c = pattern[(size_t) i];
                // 's' sound, 'S' exactly at the threshold, 'q' just below it, '.' silence; '>' sound and ','
                // silence with a split request.
                const float level = c == 's' || c == '>' ? 20.0f
                                    : c == 'S'           ? (float) threshold
                                    : c == 'q'           ? (float) threshold - 0.001f
                                                         : 0.0f;
                const auto step = cutter.step (state, recordState, level, threshold, 800, c == '>' || c == ',');

                if (step.firstTrack || step.nextFile)
                {
                    files.emplace_back();
                    gapEnded = false;
                }

                if (step.staled)
                {
                    gapEnd = files.back().size();
                    gapEnded = true;
                }

                if (step.heldToFile)
                {
                    files.back().insert (files.back().end(), held.begin(), held.end());
                    held.clear();
                }

                if (step.releaseOldest)
                    files.back().push_back (held.front());

                if (step.releaseOldest || step.dropOldest)
                    held.pop_front();

                if (step.dropHeld)
                    held.clear();

                if (step.destination == TrackCutter::Destination::file)
                    files.back().push_back (i);
                else if (step.destination == TrackCutter::Destination::hold)
                    held.push_back (i);

                EXPECT_LE ((int) held.size(), cutter.getLeadBlocks());
                EXPECT_EQ ((int) held.size(), cutter.getNumHeld());

                if (step.trackMessage)
                    events += "T" + std::to_string (i) + " ";
                if (step.staled)
                    events += "S" + std::to_string (i) + " ";

                if (step.endOfRun)
                {
                    // The writer cuts the last file back to the end of its minimum gap.
                    if (gapEnded)
                        files.back().resize (gapEnd);

                    events += "E" + std::to_string (i);
                    anySound = step.anySound;
                    break;
                }
            }
        }
    };

    // The end is exclusive, so range (3, 32) gives blocks 3 to 31.
    std::vector<int> range (int from, int to)
    {
        std::vector<int> v;

        for (int i = from; i < to; ++i)
            v.push_back (i);

        return v;
    }

    std::string dots (int n)
    {
        return std::string ((size_t) n, '.');
    }
}

TEST (TrackCutter, EveryBlockFromTheFirstLeadToTheLastGapGoesIntoExactlyOneFile)
{
    struct Case
    {
        const char* name;
        std::string pattern;
        std::vector<std::pair<int, int>> files; // block ranges [from, to) of Track files 1, 2, ...
        const char* events;
    };

    // The last file of a run ended by silence ends with the minimum gap of ten blocks after its last sound.
    const Case cases[] = {
        { "the lead before the first sound opens the file; older lead-in is dropped",
          dots (8) + "sss" + dots (21),
          { { 3, 21 } },
          "T8 S21 E31" },
        { "a silence exactly the stop length goes on; the next sound is a track cut one lead before it",
          "sss" + dots (20) + "s" + dots (21),
          { { 0, 18 }, { 18, 34 } },
          "T0 S13 T23 S34 E44" },
        { "a gap of the minimum stays in the track",
          "sss" + dots (10) + "sss" + dots (21),
          { { 0, 26 } },
          "T0 S26 E36" },
        { "a gap of the minimum + 1: the cut lies at the end of the minimum gap, not a lead before the sound",
          "sss" + dots (11) + "sss" + dots (21),
          { { 0, 13 }, { 13, 27 } },
          "T0 S13 T14 S27 E37" },
        { "a level exactly at the threshold is sound", "SSS" + dots (21), { { 0, 13 } }, "T0 S13 E23" },
        { "a level just below it is silence: no track, the run ends", "qqq" + dots (21), {}, "E20" },
        { "a split in sound cuts at the block", "ss>s" + dots (21), { { 0, 2 }, { 2, 14 } }, "T0 T2 S14 E24" },
        { "a split in the minimum gap cuts there",
          "sss..." + std::string (",") + dots (21),
          { { 0, 6 }, { 6, 13 } },
          "T0 T6 S13 E23" },
        { "a split on the first sound block, or after the track ended, is dropped",
          ">s" + dots (11) + "," + dots (10),
          { { 0, 12 } },
          "T0 S12 E22" },
        { "a split on the block that passes the minimum gap is dropped",
          "sss" + dots (10) + "," + dots (10),
          { { 0, 13 } },
          "T0 S13 E23" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const FedRun run (c.pattern);
        ASSERT_EQ (run.files.size(), c.files.size());

        for (size_t f = 0; f < c.files.size(); ++f)
            EXPECT_EQ (run.files[f], range (c.files[f].first, c.files[f].second)) << "file " << f + 1;

        EXPECT_EQ (run.events, c.events);
        EXPECT_EQ (run.anySound, ! c.files.empty());
    }
}

TEST (TrackCutter, AStopLengthShorterThanTheMinimumGapEndsTheFileWithTheLastBlock)
{
    const FedRun run ("sss" + dots (6), 10, 5);
    ASSERT_EQ (run.files.size(), 1u);
    EXPECT_EQ (run.files[0], range (0, 9));
    EXPECT_EQ (run.events, "T0 E8");
}

TEST (TrackCutter, BlockCountsOfLongLengthsAreCountedIn64Bits)
{
    EXPECT_EQ (TrackCutter::blocksIn (15, 44100, 512), 1291);
    EXPECT_EQ (TrackCutter::blocksIn (50000, 48000, 512), 4687500); // 2.4e9 samples
    EXPECT_EQ (TrackCutter::blocksIn (std::numeric_limits<int>::max(), 384000, 32), std::numeric_limits<int>::max());
    EXPECT_EQ (TrackCutter::blocksIn (3, 44100, 0), 0);
}

TEST (TrackCutter, TheLeadIsHalfASecondInWholeBlocks)
{
    // The division rounds up, so the lead is never shorter than half a second; even 4000 samples
    // against a block of 8192 give one block.
    EXPECT_EQ (TrackCutter::leadBlocksFor (44100, 512), 44); // 22050 / 512 = 43.07: 44 blocks
    EXPECT_EQ (TrackCutter::leadBlocksFor (48000, 480), 50); // exactly 50
    EXPECT_EQ (TrackCutter::leadBlocksFor (8000, 8192), 1); // a block longer than the lead: one block
    EXPECT_EQ (TrackCutter::leadBlocksFor (0, 512), 0);
}
