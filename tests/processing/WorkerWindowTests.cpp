#include "WorkerFixtures.h"
#include "support/ProgressWindowWatcher.h"

#include "base/FileCopyWindow.h"
#include "base/FileRules.h"
#include "base/ProgressWindowRunner.h"
#include "processing/MergeThread.h"
#include "processing/SpeedCorrection.h"
#include "processing/SplitThread.h"
#include "processing/TrackFileOps.h"

using namespace worker_fixtures;
using testing_support::ProgressWindowWatcher;
using testing_support::TempFolder;

namespace
{
    // Counts files directly in the temp folder, not in its subfolders. A .wav that another process
    // adds or removes between two counts would upset the comparison.
    juce::int64 tempWavCount()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNumberOfChildFiles (juce::File::findFiles, "*.wav");
    }
}

TEST (WorkerWindows, SplitAndMergeRunInTheirWindows)
{
    TempFolder tmp;
    const auto track = tmp.file ("Track1.wav"), next = tmp.file ("Track2.wav");
    const auto frames = uniqueFrames (30000), nextFrames = uniqueFrames (3000, 777);
    ASSERT_TRUE (writeInts (track, frames, 44100.0));
    ASSERT_TRUE (writeInts (next, nextFrames, 44100.0));

    {
        ProgressWindowWatcher watcher (false);
        ASSERT_TRUE (TrackFileOps (track).split (0.5, tmp.file ("Track1_start.wav"), tmp.file ("Track1_end.wav")));
        // titles[0] is the first window seen. A juce::StringArray gives an empty string for a
        // missing index, so without a window this check fails and does not crash.
        EXPECT_EQ (watcher.titles[0], "Splitting...");
        EXPECT_EQ (watcher.buttons, juce::StringArray { "Cancel" });
        EXPECT_TRUE (watcher.hasProgressBar);
        // The two parts laid end to end must equal the input, which shows a frame lost or repeated
        // at the cut.
        EXPECT_EQ (
            join (readInts (tmp.file ("Track1_start.wav")).channels, readInts (tmp.file ("Track1_end.wav")).channels),
            frames);
    }

    {
        ProgressWindowWatcher watcher (false);
        ASSERT_TRUE (TrackFileOps (track).merge (next, tmp.file ("merged.wav")));
        EXPECT_EQ (watcher.titles[0], "Merging...");
        EXPECT_EQ (watcher.buttons, juce::StringArray { "Cancel" });
        EXPECT_TRUE (watcher.hasProgressBar);
        EXPECT_EQ (readInts (tmp.file ("merged.wav")).channels, join (frames, nextFrames));
    }
}

TEST (WorkerWindows, CancelInTheSplitWindowLeavesNoPart)
{
    // The split begins once Cancel has been pressed in its window, so the press always lands in the first part.
    struct SplitAfterCancel : public SplitThread
    {
        using SplitThread::SplitThread;

        void run() override
        {
            while (! threadShouldExit())
                wait (1);

            SplitThread::run();
        }
    };

    TempFolder tmp;
    const auto track = tmp.file ("Long.wav");
    ASSERT_TRUE (writeInts (track, sineFrames (2, 60 * 44100, 440.0, 44100.0, 0.1), 44100.0));
    const auto size = track.getSize();

    ProgressWindowWatcher watcher (true);
    SplitAfterCancel worker (track, tmp.file ("a.wav"), tmp.file ("b.wav"), 50.0);
    worker.runThread (juce::Thread::Priority::normal);
    EXPECT_TRUE (watcher.pressed);
    EXPECT_FALSE (worker.succeeded);
    EXPECT_FALSE (tmp.file ("a.wav").exists());
    EXPECT_FALSE (tmp.file ("b.wav").exists());
    EXPECT_EQ (track.getSize(), size);
}

TEST (WorkerWindows, SpeedCorrectionReplacesTheTrack)
{
    TempFolder tmp;
    auto track = tmp.file ("Track1.wav");
    ASSERT_TRUE (writeInts (track, sineFrames (2, 44100, 1000.0, 44100.0), 44100.0));
    const auto tempsBefore = tempWavCount();

    ProgressWindowWatcher watcher (false);
    ASSERT_TRUE (SpeedCorrection().resampleTrack (&track, SpeedCorrection::ratio45to33));
    EXPECT_EQ (watcher.titles[0], "Resampling...");
    EXPECT_EQ (watcher.buttons, juce::StringArray { "Cancel" });
    EXPECT_TRUE (watcher.hasProgressBar);
    EXPECT_EQ (track, tmp.file ("Track1.wav"));
    EXPECT_EQ (readInts (track).length(), 59535); // 44100 x 27 / 20 frames
    EXPECT_EQ (tempWavCount(), tempsBefore);
}

TEST (WorkerWindows, CancelInTheCopyWindowKeepsTheTargetAndTheSourceOfAMove)
{
    // The copy begins once Cancel has been pressed in its window: it stops at its first look at the request.
    struct CopyAfterCancel : public FileCopyWindow
    {
        using FileCopyWindow::FileCopyWindow;

        void run() override
        {
            while (! threadShouldExit())
                wait (1);

            FileCopyWindow::run();
        }
    };

    for (const bool move : { false, true })
    {
        SCOPED_TRACE (move ? "move" : "copy");
        TempFolder tmp;
        const auto source = tmp.file ("big.wav"), target = tmp.file ("copy.wav");
        ASSERT_TRUE (writeInts (source, sineFrames (2, 10 * 44100, 440.0, 44100.0, 0.1), 44100.0));
        ASSERT_TRUE (target.replaceWithText ("old"));
        const auto size = source.getSize();

        ProgressWindowWatcher watcher (true);
        CopyAfterCancel worker (source, target, move);
        worker.runThread (juce::Thread::Priority::normal);
        EXPECT_TRUE (watcher.pressed);
        EXPECT_TRUE (worker.result.failed());
        EXPECT_EQ (watcher.titles[0], "Copying...");
        EXPECT_EQ (watcher.buttons, juce::StringArray { "Cancel" });
        EXPECT_FALSE (watcher.hasProgressBar);
        EXPECT_EQ (target.loadFileAsString(), "old");
        EXPECT_EQ (source.getSize(), size);
        EXPECT_EQ (tmp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2)
            << "no partial copy is left beside the target";
    }
}

TEST (WorkerWindows, CancelEndsEveryWorkerInItsWindowWithoutItsPartialOutput)
{
    // Each worker starts once Cancel has been pressed: it must stop by its flag, and the window waits for it.
    struct GatedWork
    {
        static bool untilCancelled (WorkProgress& progress)
        {
            while (! progress.shouldStop())
                juce::Thread::sleep (1);

            return true;
        }
    };

    TempFolder tmp;
    const auto track = tmp.file ("Long.wav"), next = tmp.file ("Next.wav");
    ASSERT_TRUE (writeInts (track, sineFrames (2, 20 * 44100, 440.0, 44100.0, 0.1), 44100.0));
    ASSERT_TRUE (writeInts (next, sineFrames (2, 20 * 44100, 660.0, 48000.0, 0.1), 48000.0));
    const auto trackSize = track.getSize(), nextSize = next.getSize();

    const struct
    {
        const char* what;
        std::function<bool (WorkProgress&)> work;
        juce::File output;
    } cases[] = {
        { "merge", [&] (WorkProgress& p) { return mergeTrackFiles (track, next, tmp.file ("merged.wav"), p); },
          tmp.file ("merged.wav") },
        { "speed correction",
          [&] (WorkProgress& p) { return correctTrackSpeed (track, tmp.file ("speed.wav"), 0.74, p); },
          tmp.file ("speed.wav") },
        { "copy",
          [&] (WorkProgress& p)
          { return copyOrMoveFile (track, tmp.file ("copied.wav"), false, [&p] { return p.shouldStop(); }); },
          tmp.file ("copied.wav") },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProgressWindowWatcher watcher (true);
        const bool result = progressWindowRunner().run ({ "Working" },
                                                        [&] (WorkProgress& progress)
                                                        {
                                                            GatedWork::untilCancelled (progress);
                                                            return c.work (progress);
                                                        });
        EXPECT_TRUE (watcher.pressed);
        EXPECT_FALSE (result);
        EXPECT_FALSE (c.output.exists());
        EXPECT_EQ (track.getSize(), trackSize);
        EXPECT_EQ (next.getSize(), nextSize);
        EXPECT_EQ (tmp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
    }
}
