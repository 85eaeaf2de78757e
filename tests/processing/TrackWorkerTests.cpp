#include "WorkerFixtures.h"
#include "support/BadAudioCorpus.h"

#include "base/FileRules.h"
#include "processing/MergeThread.h"
#include "processing/SpeedCorrection.h"
#include "processing/SplitThread.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace worker_fixtures;
using testing_support::TempFolder;

namespace
{
    // Used to take a file's bytes before and after a run. A file that has vanished loads as an
    // empty block, so it fails the comparison like a changed one.
    juce::MemoryBlock contents (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block;
    }

    /** The rates and sample widths the edits must carry through unchanged (32: float). */
    struct Layout
    {
        double rate;
        int bits;
    };
    const Layout layouts[] = { { 44100.0, 16 }, { 48000.0, 16 }, { 96000.0, 16 }, { 44100.0, 24 },
                               { 48000.0, 24 }, { 96000.0, 24 }, { 48000.0, 32 } };

    juce::String nameOf (const Layout& l)
    {
        return juce::String (l.rate) + " Hz "
               + (l.bits == 32 ? juce::String ("float") : juce::String (l.bits) + "-bit");
    }

    void expectLayout (const Decoded& d, const Layout& l, int channels = 2)
    {
        EXPECT_EQ (d.rate, l.rate);
        EXPECT_EQ (d.bits, l.bits);
        EXPECT_EQ (d.isFloat, l.bits == 32);
        EXPECT_EQ ((int) d.channels.size(), channels);
    }
}

//==============================================================================
TEST (TrackWavWriter, RoundsFloatsToTheNearestStepOfItsWidthAndClamps)
{
    struct Case
    {
        float value;
        int expected16, expected24;
    };
    // 20000.4f is 20000.400390625: at 24 bits it lies exactly half way and rounds away from zero.
    const Case cases[] = {
        { 20000.4f / 32768.0f, 20000, 5120103 },
        { 20000.6f / 32768.0f, 20001, 5120154 },
        { -20000.4f / 32768.0f, -20000, -5120103 },
        { -20000.6f / 32768.0f, -20001, -5120154 },
        { 16385.0f / 32768.0f, 16385, 4194560 },
        { 32767.0f / 32768.0f, 32767, 8388352 }, // above half scale: no step lost
        { 1.0f, 32767, 8388607 },
        { 1.5f, 32767, 8388607 },
        { -1.0f, -32768, -8388608 },
        { -3.0f, -32768, -8388608 },
        { 0.4f / 32768.0f, 0, 102 },
        { -0.4f / 32768.0f, 0, -102 },
        { 0.0f, 0, 0 },
    };
    const int n = (int) std::size (cases);

    for (const int bits : { 16, 24 })
    {
        SCOPED_TRACE (bits);
        TempFolder tmp;
        juce::AudioBuffer<float> mono (1, n);

        for (int i = 0; i < n; ++i)
            mono.setSample (0, i, cases[i].value);

        TrackWavWriter writer;
        ASSERT_TRUE (writer.open (tmp.file ("out.wav"), { 44100.0, 1, bits, false }));
        ASSERT_TRUE (writer.writeFloats (mono.getArrayOfReadPointers(), n));
        ASSERT_TRUE (writer.finish());

        const auto out = readInts (tmp.file ("out.wav"));
        expectLayout (out, { 44100.0, bits }, 1);
        ASSERT_EQ (out.length(), n);

        for (int i = 0; i < n; ++i)
            EXPECT_EQ (out.channels[0][(size_t) i], bits == 16 ? cases[i].expected16 : cases[i].expected24)
                << "value " << cases[i].value;
    }
}

//==============================================================================
TEST (SplitTrackFile, PartsLaidEndToEndAreTheSourceSampleForSampleAtAnyRateAndWidth)
{
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (nameOf (layout));
        TempFolder tmp;
        const int n = 40000;
        const auto frames = uniqueFrames (n, 0, layout.bits);
        const auto source = tmp.file ("Track1.wav");
        ASSERT_TRUE (writeInts (source, frames, layout.rate, layout.bits));
        const auto original = contents (source);

        // At the start, on a block boundary, one past it, inside a block, at the end and past the end.
        for (const int cut : { 0, trackBlockFrames, trackBlockFrames + 1, 3333, n, n + 5000 })
        {
            SCOPED_TRACE (cut);
            const auto first = tmp.file ("Track1_start.wav"), second = tmp.file ("Track1_end.wav");
            ASSERT_TRUE (splitTrackFile (source, first, second, cut / layout.rate, noProgress()));

            const auto a = readInts (first), b = readInts (second);
            expectLayout (a, layout);
            expectLayout (b, layout);
            const auto firstLength = std::min (cut, n);
            EXPECT_EQ (a.length(), firstLength);
            EXPECT_EQ (a.channels, slice (frames, 0, firstLength));
            EXPECT_EQ (join (a.channels, b.channels), frames);
        }

        EXPECT_EQ (contents (source), original);
    }
}

TEST (SplitTrackFile, NarrowAndMonoSourcesKeepTheirSamples)
{
    // An 8-bit mono source comes out as 16-bit mono holding the same values; a position lands on the frame of
    // seconds x the source's rate.
    TempFolder tmp;
    Frames mono { std::vector<int> (3000) };

    for (int i = 0; i < 3000; ++i)
        mono[0][(size_t) i] = (i * 7) % 255 - 127;

    const auto source = tmp.file ("mono8.wav");
    ASSERT_TRUE (writeInts (source, mono, 22050.0, 8));
    ASSERT_TRUE (splitTrackFile (source, tmp.file ("a.wav"), tmp.file ("b.wav"), 1000 / 22050.0, noProgress()));

    const auto a = readInts (tmp.file ("a.wav")), b = readInts (tmp.file ("b.wav"));
    expectLayout (a, { 22050.0, 16 }, 1);
    ASSERT_EQ (a.length(), 1000);

    auto whole = join (a.channels, b.channels);

    for (auto& v : whole[0])
        v /= 256; // 8-bit values in 16 bits

    EXPECT_EQ (whole, mono);
}

TEST (SplitTrackFile, StopDeletesOnlyThePartBeingWritten)
{
    TempFolder tmp;
    const auto source = tmp.file ("Track2.wav");
    const auto frames = uniqueFrames (100000);
    ASSERT_TRUE (writeInts (source, frames, 44100.0));
    const auto original = contents (source);

    // The first part (50000 frames) takes 4 blocks: stop tests 1 to 4 fall in it, 5 on are in the second.
    struct Case
    {
        int stopAt;
        bool firstRemains;
    };
    for (const auto& c :
         { Case { 1, false }, Case { 3, false }, Case { 4, false }, Case { 5, true }, Case { 7, true } })
    {
        SCOPED_TRACE (c.stopAt);
        const auto first = tmp.file ("a.wav"), second = tmp.file ("b.wav");
        StopAfter stop (c.stopAt);
        EXPECT_FALSE (splitTrackFile (source, first, second, 50000 / 44100.0, stop));
        EXPECT_FALSE (second.exists());
        ASSERT_EQ (first.exists(), c.firstRemains);

        if (c.firstRemains)
        {
            EXPECT_EQ (readInts (first).channels, slice (frames, 0, 50000));
        }

        first.deleteFile();
    }

    EXPECT_EQ (contents (source), original);
}

TEST (SplitTrackFile, FailuresWriteNothing)
{
    TempFolder tmp;
    const auto good = tmp.file ("good.wav"), garbage = tmp.file ("garbage.wav"), blocked = tmp.file ("blocked.wav");
    ASSERT_TRUE (writeInts (good, uniqueFrames (3000), 44100.0));
    ASSERT_TRUE (garbage.replaceWithText ("not audio"));
    ASSERT_TRUE (blocked.getChildFile ("keep").create()); // a non-empty folder where a part should go

    struct Case
    {
        juce::File source, first, second;
    };
    for (const auto& c :
         { Case { tmp.file ("missing.wav"), tmp.file ("a.wav"), tmp.file ("b.wav") },
           Case { garbage, tmp.file ("a.wav"), tmp.file ("b.wav") }, Case { good, blocked, tmp.file ("b.wav") } })
    {
        SCOPED_TRACE (c.source.getFileName() + " -> " + c.first.getFileName());
        EXPECT_FALSE (splitTrackFile (c.source, c.first, c.second, 0.01, noProgress()));
        EXPECT_FALSE (c.second.exists());
        EXPECT_FALSE (tmp.file ("a.wav").exists());
    }

    EXPECT_TRUE (blocked.getChildFile ("keep").exists());
}

TEST (TrackWorkers, NeverWriteOverTheirSources)
{
    TempFolder tmp;
    const auto a = tmp.file ("a.wav"), b = tmp.file ("b.wav");
    ASSERT_TRUE (writeInts (a, uniqueFrames (3000), 44100.0));
    ASSERT_TRUE (writeInts (b, uniqueFrames (2000, 5), 44100.0));
    const auto originalA = contents (a), originalB = contents (b);

    EXPECT_FALSE (splitTrackFile (a, a, tmp.file ("x.wav"), 0.01, noProgress()));
    EXPECT_FALSE (splitTrackFile (a, tmp.file ("x.wav"), a, 0.01, noProgress()));
    EXPECT_FALSE (splitTrackFile (a, b, b, 0.01, noProgress()));
    EXPECT_FALSE (mergeTrackFiles (a, b, a, noProgress()));
    EXPECT_FALSE (mergeTrackFiles (a, b, b, noProgress()));
    EXPECT_FALSE (correctTrackSpeed (a, a, 0.74, noProgress()));

    EXPECT_EQ (contents (a), originalA);
    EXPECT_EQ (contents (b), originalB);
    EXPECT_FALSE (tmp.file ("x.wav").exists());
}

TEST (TrackWorkers, OutputsAreWhatSoxReads)
{
    TempFolder tmp;
    ASSERT_TRUE (writeInts (tmp.file ("in.wav"), sineFrames (1, 48000, 1000.0, 48000.0), 48000.0));
    ASSERT_TRUE (splitTrackFile (tmp.file ("in.wav"), tmp.file ("a.wav"), tmp.file ("b.wav"), 0.25, noProgress()));
    ASSERT_TRUE (mergeTrackFiles (tmp.file ("a.wav"), tmp.file ("b.wav"), tmp.file ("m.wav"), noProgress()));
    ASSERT_TRUE (tmp.file ("m.wav").copyFileTo (tmp.file ("s.wav")));
    ASSERT_TRUE (
        correctTrackSpeed (tmp.file ("s.wav"), tmp.file ("t.wav"), SpeedCorrection::ratio45to33, noProgress()));

    struct Case
    {
        const char* name;
        int samples;
    };
    for (const auto& c :
         { Case { "a.wav", 12000 }, Case { "b.wav", 36000 }, Case { "m.wav", 48000 }, Case { "s.wav", 64800 } })
    {
        SCOPED_TRACE (c.name);
        juce::StringArray seen;

        for (const auto* option : { "-r", "-c", "-b", "-s" })
        {
            juce::String out;
            EXPECT_EQ (testing_support::runCommand (
                           juce::String ("soxi ") + option + " " + tmp.file (c.name).getFullPathName().quoted(), &out),
                       0);
            seen.add (out.trim());
        }

        EXPECT_EQ (seen.joinIntoString (" "), "48000 1 16 " + juce::String (c.samples));
    }

    // sox's own view of the corrected tone: its rough frequency estimate from zero crossings.
    juce::String stat;
    ASSERT_EQ (testing_support::runCommand ("sh -c 'sox " + tmp.file ("s.wav").getFullPathName().quoted()
                                                + " -n trim 0.1 0.8 stat 2>&1'",
                                            &stat),
               0);
    const auto rough = stat.fromFirstOccurrenceOf ("Rough   frequency:", false, false).trim().getIntValue();
    EXPECT_NEAR (rough, 741, 5) << stat;
}

TEST (SplitTrackFile, StatusNamesTrackAndPosition)
{
    TempFolder tmp;
    const auto source = tmp.file ("Side A.wav");
    ASSERT_TRUE (writeInts (source, uniqueFrames (2000), 48000.0));
    StopAfter watch (0);
    ASSERT_TRUE (splitTrackFile (source, tmp.file ("a.wav"), tmp.file ("b.wav"), 125.25, watch));
    EXPECT_EQ (watch.statuses, juce::StringArray { "Splitting Side A\nat 2:05.25" });
}

//==============================================================================
TEST (MergeTrackFiles, TwoTracksOfOneRateJoinSampleForSample)
{
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (nameOf (layout));
        TempFolder tmp;
        const auto secondFrames = uniqueFrames (2000, 50000, layout.bits);
        const auto second = tmp.file ("Track3.wav");
        ASSERT_TRUE (writeInts (second, secondFrames, layout.rate, layout.bits));

        for (const int length1 : { 500, trackBlockFrames, trackBlockFrames + 1, 2 * trackBlockFrames + 7 })
        {
            SCOPED_TRACE (length1);
            const auto firstFrames = uniqueFrames (length1, 0, layout.bits);
            const auto first = tmp.file ("Track2.wav"), output = tmp.file ("merged.wav");
            ASSERT_TRUE (writeInts (first, firstFrames, layout.rate, layout.bits));
            const auto original1 = contents (first), original2 = contents (second);

            ASSERT_TRUE (mergeTrackFiles (first, second, output, noProgress()));
            const auto out = readInts (output);
            expectLayout (out, layout);
            EXPECT_EQ (out.channels, join (firstFrames, secondFrames));
            EXPECT_EQ (contents (first), original1);
            EXPECT_EQ (contents (second), original2);
            output.deleteFile();
        }
    }
}

TEST (MergeTrackFiles, TheOutputHoldsTheWiderWidthAndTheMoreChannelsOfTheTwo)
{
    TempFolder tmp;
    const Frames mono { uniqueFrames (1500)[0] };
    const auto wide = uniqueFrames (1000, 7000, 24);
    ASSERT_TRUE (writeInts (tmp.file ("mono16.wav"), mono, 48000.0, 16));
    ASSERT_TRUE (writeInts (tmp.file ("stereo24.wav"), wide, 48000.0, 24));
    ASSERT_TRUE (writeInts (tmp.file ("float.wav"), Frames { wide[1] }, 48000.0, 32));

    // A mono 16-bit track fills both channels of a 24-bit stereo output, its values exact at the wider width.
    ASSERT_TRUE (
        mergeTrackFiles (tmp.file ("mono16.wav"), tmp.file ("stereo24.wav"), tmp.file ("out.wav"), noProgress()));
    auto monoAt24 = mono[0];

    for (auto& v : monoAt24)
        v *= 256;

    auto out = readInts (tmp.file ("out.wav"));
    expectLayout (out, { 48000.0, 24 });
    EXPECT_EQ (out.channels, join (Frames { monoAt24, monoAt24 }, wide));

    // Either track being float makes the output float, which holds 24-bit samples exactly.
    ASSERT_TRUE (
        mergeTrackFiles (tmp.file ("stereo24.wav"), tmp.file ("float.wav"), tmp.file ("out2.wav"), noProgress()));
    out = readInts (tmp.file ("out2.wav"));
    expectLayout (out, { 48000.0, 32 });
    EXPECT_EQ (out.channels, join (wide, Frames { wide[1], wide[1] }));
}

TEST (MergeTrackFiles, ASecondTrackOfAnotherRateIsResampledToTheFirstsRate)
{
    struct Case
    {
        double firstRate, secondRate;
    };

    for (const auto& c : { Case { 48000.0, 44100.0 }, Case { 44100.0, 96000.0 }, Case { 96000.0, 48000.0 } })
    {
        SCOPED_TRACE (juce::String (c.firstRate) + " + " + juce::String (c.secondRate));
        TempFolder tmp;
        const auto firstFrames = uniqueFrames ((int) c.firstRate / 2);
        const int secondLength = (int) c.secondRate * 2;
        ASSERT_TRUE (writeInts (tmp.file ("a.wav"), firstFrames, c.firstRate));
        ASSERT_TRUE (writeInts (tmp.file ("b.wav"), sineFrames (2, secondLength, 1234.5, c.secondRate), c.secondRate));
        ASSERT_TRUE (mergeTrackFiles (tmp.file ("a.wav"), tmp.file ("b.wav"), tmp.file ("out.wav"), noProgress()));

        const auto out = readInts (tmp.file ("out.wav"));
        expectLayout (out, { c.firstRate, 16 });
        const auto firstLength = (int) firstFrames[0].size();
        ASSERT_EQ (out.length(), firstLength + (int) std::lround (2 * c.firstRate));
        EXPECT_EQ (slice (out.channels, 0, firstLength), firstFrames) << "the first track is copied";

        // Two seconds of the tone, at its pitch, nothing spurious within 80 dB of it.
        const auto tone = toneSpectrum (out.channels[0], firstLength + (int) c.firstRate / 4, c.firstRate);
        EXPECT_NEAR (tone.frequency, 1234.5, 0.05);
        EXPECT_GT (tone.spurDb, 80.0);
    }
}

TEST (MergeTrackFiles, FailuresLeaveNoOutput)
{
    TempFolder tmp;
    const auto good = tmp.file ("good.wav"), garbage = tmp.file ("garbage.wav"), output = tmp.file ("out.wav");
    ASSERT_TRUE (writeInts (good, uniqueFrames (3000), 44100.0));
    ASSERT_TRUE (garbage.replaceWithText ("not audio"));

    struct Case
    {
        juce::File first, second;
    };
    for (const auto& c : { Case { good, tmp.file ("missing.wav") }, Case { tmp.file ("missing.wav"), good },
                           Case { garbage, good }, Case { good, garbage } })
    {
        SCOPED_TRACE (c.first.getFileName() + " + " + c.second.getFileName());
        EXPECT_FALSE (mergeTrackFiles (c.first, c.second, output, noProgress()));
        EXPECT_FALSE (output.exists());
    }

    ASSERT_TRUE (output.getChildFile ("keep").create());
    EXPECT_FALSE (mergeTrackFiles (good, good, output, noProgress()));
    EXPECT_TRUE (output.getChildFile ("keep").exists());
}

TEST (MergeTrackFiles, StopDeletesOutputAndKeepsTracks)
{
    TempFolder tmp;
    const auto first = tmp.file ("1.wav"), second = tmp.file ("2.wav"), output = tmp.file ("out.wav");
    ASSERT_TRUE (writeInts (first, uniqueFrames (50000), 44100.0)); // 4 blocks
    ASSERT_TRUE (writeInts (second, uniqueFrames (50000, 9), 44100.0));
    const auto original1 = contents (first), original2 = contents (second);

    for (const int stopAt : { 1, 3, 4, 5, 8 })
    {
        SCOPED_TRACE (stopAt);
        StopAfter stop (stopAt);
        EXPECT_FALSE (mergeTrackFiles (first, second, output, stop));
        EXPECT_FALSE (output.exists());
    }

    EXPECT_EQ (contents (first), original1);
    EXPECT_EQ (contents (second), original2);

    // Progress runs from 0 over the first track, then from half way (its share of the output) over the second.
    StopAfter watch (0);
    ASSERT_TRUE (mergeTrackFiles (first, second, output, watch));
    ASSERT_EQ (watch.progress.size(), 4u + 4u + 1u);
    const auto secondStart = watch.progress.begin() + 4;
    EXPECT_EQ (watch.progress.front(), 0.0);
    EXPECT_TRUE (std::is_sorted (watch.progress.begin(), secondStart));
    EXPECT_LT (*(secondStart - 1), 1.0);
    EXPECT_EQ (*secondStart, 0.5);
    EXPECT_TRUE (std::is_sorted (secondStart, watch.progress.end()));
    EXPECT_EQ (watch.progress.back(), 1.0);
    EXPECT_EQ (watch.statuses, (juce::StringArray { "Appending 1\nto\nout", "Appending 2\nto\nout" }));
}

//==============================================================================
TEST (CorrectTrackSpeed, KeepsTheRateAndWidthAndLowersATonePurelyBy20Over27)
{
    for (const auto& layout : layouts)
    {
        if (layout.bits == 32)
            continue;

        SCOPED_TRACE (nameOf (layout));
        TempFolder tmp;
        const auto track = tmp.file ("45rpm.wav");
        const int n = (int) layout.rate * 2;
        ASSERT_TRUE (
            writeInts (track, sineFrames (2, n, 3000.0, layout.rate, 0.5, layout.bits), layout.rate, layout.bits));
        StopAfter watch (0);
        ASSERT_TRUE (correctTrackSpeed (track, tmp.file ("temp.wav"), SpeedCorrection::ratio45to33, watch));

        const auto out = readInts (track);
        expectLayout (out, layout);
        EXPECT_EQ (out.length(), (int) std::lround (n * 27.0 / 20.0)) << "stretched, with nothing added";

        const auto tone = toneSpectrum (out.channels[0], out.length() / 2 - 32768, layout.rate);
        EXPECT_NEAR (tone.frequency, 3000.0 * 20.0 / 27.0, 0.05);
        EXPECT_GT (tone.spurDb, 80.0);
        EXPECT_EQ (out.channels[0], out.channels[1]);

        EXPECT_TRUE (std::is_sorted (watch.progress.begin(), watch.progress.end()));
        EXPECT_EQ (watch.progress.back(), 1.0);
        EXPECT_LT (watch.progress[watch.progress.size() - 2], 1.0);
        EXPECT_EQ (watch.statuses, juce::StringArray { "45rpm" });
        EXPECT_EQ (tmp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }
}

TEST (CorrectTrackSpeed, RatioOneCopiesEverySample)
{
    TempFolder tmp;
    const auto frames = uniqueFrames (74000, 0, 24);
    const auto track = tmp.file ("t.wav");
    ASSERT_TRUE (writeInts (track, frames, 96000.0, 24));
    ASSERT_TRUE (correctTrackSpeed (track, tmp.file ("temp.wav"), 1.0, noProgress()));

    const auto out = readInts (track);
    expectLayout (out, { 96000.0, 24 });
    EXPECT_EQ (out.channels, frames);
}

TEST (CorrectTrackSpeed, StopOrFailureKeepsTheTrack)
{
    TempFolder tmp;
    const auto track = tmp.file ("t.wav"), temporary = tmp.file ("temp.wav"), garbage = tmp.file ("garbage.wav");
    ASSERT_TRUE (writeInts (track, uniqueFrames (100000), 44100.0)); // 7 blocks
    ASSERT_TRUE (garbage.replaceWithText ("not audio"));
    const auto original = contents (track);

    for (const int stopAt : { 1, 4, 7 })
    {
        SCOPED_TRACE (stopAt);
        StopAfter stop (stopAt);
        EXPECT_FALSE (correctTrackSpeed (track, temporary, SpeedCorrection::ratio45to33, stop));
        EXPECT_FALSE (temporary.exists());
        EXPECT_EQ (contents (track), original);
    }

    EXPECT_FALSE (correctTrackSpeed (tmp.file ("missing.wav"), temporary, 0.74, noProgress()));
    EXPECT_FALSE (correctTrackSpeed (garbage, temporary, 0.74, noProgress()));
    EXPECT_FALSE (temporary.exists());
    EXPECT_EQ (garbage.loadFileAsString(), "not audio");
}

//==============================================================================
TEST (CopyOrMoveFile, ReplacesTargetsAndKeepsThemOnFailure)
{
    TempFolder tmp;
    const auto otherFileSystem = juce::File ("/dev/shm").getNonexistentChildFile ("sulcora-copy", "", false);
    otherFileSystem.createDirectory();

    struct Case
    {
        const char* name;
        juce::File source, target;
        bool move, ok;
    };

    const auto src = tmp.file ("src.wav"), dst = tmp.file ("sub/dst.wav"), dir = tmp.file ("dir.wav");
    dst.getParentDirectory().createDirectory();
    ASSERT_TRUE (dir.getChildFile ("keep").create());
    const auto far = otherFileSystem.getChildFile ("far.wav");
    const auto fifo = tmp.file ("fifo.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const Case cases[] = {
        { "copy over an existing file", src, dst, false, true },
        { "move over an existing file", src, dst, true, true },
        { "copy to a new name", src, tmp.file ("new.wav"), false, true },
        { "move to a new name", src, tmp.file ("sub/new.wav"), true, true },
        { "copy onto itself", src, src, false, true },
        { "move onto itself", src, src, true, true },
        { "copy a missing file", tmp.file ("missing.wav"), dst, false, false },
        { "move a missing file", tmp.file ("missing.wav"), dst, true, false },
        { "copy onto a folder", src, dir, false, false },
        { "move onto a folder", src, dir, true, false },
        { "move across file systems", far, dst, true, true },
        { "move back across file systems", src, far, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (src.replaceWithText ("new contents"));
        ASSERT_TRUE (dst.replaceWithText ("old target"));
        ASSERT_TRUE (far.replaceWithText ("far contents"));
        tmp.file ("new.wav").deleteFile();
        tmp.file ("sub/new.wav").deleteFile();
        const auto sourceText = c.source.loadFileAsString();
        const auto targetText = c.target.existsAsFile() ? c.target.loadFileAsString() : juce::String();

        EXPECT_EQ (copyOrMoveFile (c.source, c.target, c.move).wasOk(), c.ok);

        if (c.ok)
        {
            EXPECT_EQ (c.target.loadFileAsString(), sourceText);
            EXPECT_EQ (c.source.existsAsFile(), ! c.move || c.source == c.target);
        }
        else
        {
            EXPECT_EQ (c.source.existsAsFile() ? c.source.loadFileAsString() : juce::String(), sourceText);
            EXPECT_EQ (c.target.existsAsFile() ? c.target.loadFileAsString() : juce::String(), targetText);
        }

        EXPECT_TRUE (dir.getChildFile ("keep").exists());

        for (const auto& folder : { tmp.folder, dst.getParentDirectory(), otherFileSystem })
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.partial*"), 0);
    }

    // A FIFO is no file: refused at once, never waited on for a writer, and left where it is.
    for (const bool move : { false, true })
    {
        ASSERT_TRUE (dst.replaceWithText ("old target"));
        EXPECT_FALSE (copyOrMoveFile (fifo, move ? far : dst, move));
        EXPECT_EQ (dst.loadFileAsString(), "old target");
        struct stat info;
        EXPECT_TRUE (::lstat (fifo.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode));
    }

    otherFileSystem.deleteRecursively();
}

//==============================================================================
// Every worker in a child process whose files may not grow beyond 64 kB: each write failure must be reported,
// leave no output behind and keep sources and targets as they were.
TEST (TrackWorkers, WriteFailuresAreReportedAndCleanedUp)
{
    TempFolder tmp;
    const auto track = tmp.file ("long.wav"), other = tmp.file ("other.wav"), target = tmp.file ("target.wav");
    ASSERT_TRUE (writeInts (track, uniqueFrames (60000), 44100.0)); // 240 kB
    ASSERT_TRUE (writeInts (other, uniqueFrames (100), 44100.0));
    ASSERT_TRUE (target.replaceWithText ("old target"));
    const auto original = contents (track);
    const auto temporary = tmp.file ("temp.wav");
    const auto far = juce::File ("/dev/shm").getNonexistentChildFile ("sulcora-far", ".wav", false);
    ASSERT_TRUE (track.copyFileTo (far));

    const auto pid = fork();
    ASSERT_GE (pid, 0);

    if (pid == 0)
    {
        const testing_support::FileSizeLimit limit (65536);
        int failures = 0;
        failures |= splitTrackFile (track, tmp.file ("a.wav"), tmp.file ("b.wav"), 1.0, noProgress()) ? 1 : 0;
        failures |= splitTrackFile (track, tmp.file ("c.wav"), tmp.file ("d.wav"), 0.0, noProgress()) ? 2 : 0;
        failures |= mergeTrackFiles (track, other, tmp.file ("m.wav"), noProgress()) ? 4 : 0;
        failures |= correctTrackSpeed (track, temporary, 1.0, noProgress()) ? 8 : 0;
        failures |= copyOrMoveFile (track, target, false) ? 16 : 0;
        failures |= copyOrMoveFile (far, target, true) ? 32 : 0; // across file systems: a copy
        _exit (failures);
    }

    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "bit set = a worker that reported success";

    for (const auto* name : { "a.wav", "b.wav", "d.wav", "m.wav", "temp.wav" })
        EXPECT_FALSE (tmp.file (name).exists()) << name;

    EXPECT_EQ (readInts (tmp.file ("c.wav")).length(), 0); // the empty first part was complete
    EXPECT_EQ (contents (track), original);
    EXPECT_EQ (contents (far), original);
    EXPECT_EQ (target.loadFileAsString(), "old target");
    far.deleteFile();
    EXPECT_EQ (tmp.folder.getNumberOfChildFiles (juce::File::findFiles, "*.partial*"), 0);
}

//==============================================================================
TEST (TrackWorkers, EveryBrokenSourceFailsAtOnceAndNoTrackIsReplaced)
{
    TempFolder tmp;
    const auto corpus = testing_support::makeBadAudioCorpus (tmp.folder);
    const auto good = tmp.file ("good.wav");
    ASSERT_TRUE (writeInts (good, uniqueFrames (3000), 44100.0));
    const auto goodBytes = contents (good);

    for (const auto& bad : corpus)
    {
        SCOPED_TRACE (bad.name);
        const auto before = testing_support::contentOf (bad.file);
        const auto temporary = tmp.file ("speed.wav");
        const auto started = juce::Time::getMillisecondCounter();

        EXPECT_FALSE (splitTrackFile (bad.file, tmp.file ("a.wav"), tmp.file ("b.wav"), 0.01, noProgress()));
        EXPECT_FALSE (mergeTrackFiles (bad.file, good, tmp.file ("m1.wav"), noProgress()));
        EXPECT_FALSE (mergeTrackFiles (good, bad.file, tmp.file ("m2.wav"), noProgress()));
        EXPECT_FALSE (correctTrackSpeed (bad.file, temporary, 0.74, noProgress()));

        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        EXPECT_TRUE (testing_support::contentOf (bad.file) == before);
        EXPECT_EQ (contents (good), goodBytes);

        for (auto name : { "a.wav", "b.wav", "m1.wav", "m2.wav", "speed.wav" })
            EXPECT_FALSE (tmp.file (name).exists()) << name;
    }
}

TEST (TrackWorkers, ASourceThatShrinksDuringTheRunFailsAndReplacesNothing)
{
    // The source is cut to its header while the worker is between blocks: what is still to come is missing,
    // and JUCE's reader would hand out silence for it.
    TempFolder tmp;
    const auto track = tmp.file ("track.wav"), other = tmp.file ("other.wav");

    struct CutAtSecondReport : public WorkProgress
    {
        explicit CutAtSecondReport (const juce::File& f) : file (f) {}

        void setProgress (double) override
        {
            if (++calls == 2)
                ::truncate (file.getFullPathName().toRawUTF8(), 44);
        }

        juce::File file;
        int calls = 0;
    };

    ASSERT_TRUE (writeInts (track, uniqueFrames (20000), 44100.0));
    CutAtSecondReport cutWhileSplitting (track);
    EXPECT_FALSE (splitTrackFile (track, tmp.file ("a.wav"), tmp.file ("b.wav"), 0.3, cutWhileSplitting));
    EXPECT_FALSE (tmp.file ("a.wav").exists());
    EXPECT_FALSE (tmp.file ("b.wav").exists());

    ASSERT_TRUE (writeInts (track, uniqueFrames (20000), 44100.0));
    ASSERT_TRUE (writeInts (other, uniqueFrames (20000, 3), 44100.0));
    CutAtSecondReport cutWhileMerging (other);
    EXPECT_FALSE (mergeTrackFiles (track, other, tmp.file ("m.wav"), cutWhileMerging));
    EXPECT_FALSE (tmp.file ("m.wav").exists());

    ASSERT_TRUE (writeInts (track, uniqueFrames (20000), 44100.0));
    CutAtSecondReport cutWhileResampling (track);
    EXPECT_FALSE (correctTrackSpeed (track, tmp.file ("speed.wav"), 0.74, cutWhileResampling));
    EXPECT_FALSE (tmp.file ("speed.wav").exists());
    EXPECT_EQ (track.getSize(), 44) << "the cut source is not replaced by a padded copy";
}
