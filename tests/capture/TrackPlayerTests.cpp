#include "CaptureFixture.h"
#include "capture/TrackPlayer.h"
#include "support/BadAudioCorpus.h"

#include <unistd.h>

using namespace testing_support;

namespace
{
    struct Player : public CaptureFixture
    {
        juce::File file;
        juce::AudioBuffer<float> samples; // the file as the reader gives it

        void SetUp() override
        {
            CaptureFixture::SetUp();
            open ({ 2, 2, 44100.0, 512 });

            // Three seconds of a ramp: every sample tells its position.
            juce::AudioBuffer<float> ramp (2, 3 * 44100);
            for (int i = 0; i < ramp.getNumSamples(); ++i)
            {
                const float v = (float) ((i % 60000) - 30000) / 32768.0f;
                ramp.setSample (0, i, v);
                ramp.setSample (1, i, -v);
            }

            file = dest.getChildFile ("ramp.wav");
            ASSERT_TRUE (writeWav (file, ramp, 44100.0));
            samples = readAudio (file);
            ASSERT_EQ (samples.getNumSamples(), ramp.getNumSamples());
        }

        /** Waits for the read-ahead to hold the blocks (as much of them as it holds at once), plays them and
            returns what reached the outputs. */
        juce::AudioBuffer<float> playBlocks (TrackPlayer& reader, int numBlocks)
        {
            if (reader.isPlaying())
                EXPECT_TRUE (reader.waitForReadAhead (512 * numBlocks));
            device->clearRecordedOutput();
            device->queueSilence (512 * numBlocks, 512);
            EXPECT_TRUE (device->waitUntilDelivered());
            return device->getRecordedOutput();
        }

        /** True when the output is the file from the given sample on. */
        void expectFileFrom (const juce::AudioBuffer<float>& out, int start)
        {
            ASSERT_GT (out.getNumSamples(), 0);
            for (int i = 0; i < out.getNumSamples() && start + i < samples.getNumSamples(); ++i)
            {
                ASSERT_FLOAT_EQ (out.getSample (0, i), samples.getSample (0, start + i))
                    << "sample " << i << " from " << start;
                ASSERT_FLOAT_EQ (out.getSample (1, i), samples.getSample (1, start + i))
                    << "sample " << i << " from " << start;
            }
        }
    };
}

TEST_F (Player, PlaysFromTheStartPositionPausesAndResumesAtThePausedSample)
{
    for (const int start : { 0, 44100 })
    {
        SCOPED_TRACE (start);
        TrackPlayer reader (model.get());
        EXPECT_EQ (reader.getSampleRate(), 44100.0);
        reader.play (file, start);
        EXPECT_TRUE (reader.isPlaying());
        EXPECT_EQ (reader.getTotalLength(), 3.0 * 44100);
        expectFileFrom (playBlocks (reader, 4), start);
        EXPECT_EQ (reader.getPlayPosition(), start + 4 * 512);
    }

    TrackPlayer reader (model.get());
    reader.play (file, 0);
    playBlocks (reader, 10);
    // Paused while the device is idle, so the pause falls exactly after block 10; the transport fades out on the
    // device's next block.
    reader.togglePause();
    device->queueSilence (512 * 4, 512);
    ASSERT_TRUE (device->waitUntilDelivered());
    const int paused = 10 * 512;
    EXPECT_TRUE (reader.isPaused());
    EXPECT_FALSE (reader.isPlaying());

    const auto whilePaused = playBlocks (reader, 4);
    EXPECT_EQ (whilePaused.getMagnitude (0, whilePaused.getNumSamples()), 0.0f) << "a paused player is silent";

    reader.togglePause();
    EXPECT_FALSE (reader.isPaused());
    EXPECT_TRUE (reader.isPlaying());
    expectFileFrom (playBlocks (reader, 4), paused);
}

TEST_F (Player, ASeekMovesPlaybackAndTheEndOfTheFileStopsIt)
{
    TrackPlayer reader (model.get());
    reader.play (file, 0);
    playBlocks (reader, 2);
    reader.setPlayPosition (100000.7);
    EXPECT_EQ (reader.getPlayPosition(), 100000);
    expectFileFrom (playBlocks (reader, 4), 100000);

    reader.setPlayPosition (3 * 44100 - 1000);
    playBlocks (reader, 6);
    EXPECT_TRUE (pumpUntil ([&] { return ! reader.isPlaying(); }));
    reader.stop();
    EXPECT_FALSE (reader.isPlaying());
}

TEST_F (Player, PositionsAreInTheFilesOwnSamplesOnADeviceOfAnotherRate)
{
    // PipeWire's usual 48 kHz under a 44.1 kHz track: 3 s are 132300 samples of the file.
    TearDown();
    CaptureFixture::SetUp();
    open ({ 2, 2, 48000.0, 480 });
    juce::AudioBuffer<float> ramp (2, 3 * 44100);
    for (int i = 0; i < ramp.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            ramp.setSample (c, i, (float) i / 200000.0f);
    file = dest.getChildFile ("ramp441.wav");
    ASSERT_TRUE (writeWav (file, ramp, 44100.0));
    const auto stored = readAudio (file);

    {
        TrackPlayer reader (model.get());
        reader.play (file, 44100);
        EXPECT_EQ (reader.getSampleRate(), 44100.0);
        EXPECT_EQ (reader.getTotalLength(), 132300.0);
        EXPECT_EQ (reader.getPlayPosition(), 44100);

        // One second in: the ramp's value there, resampled (a ramp comes through an interpolator unchanged).
        ASSERT_TRUE (reader.waitForReadAhead (4800));
        device->clearRecordedOutput();
        device->queueSilence (480 * 10, 480);
        ASSERT_TRUE (device->waitUntilDelivered());
        const auto out = device->getRecordedOutput();
        for (const int i : { 100, 1000, 4000 })
            EXPECT_NEAR (out.getSample (0, i), stored.getSample (0, 44100 + (int) (i * 44100.0 / 48000.0)), 2.0e-4f)
                << "output sample " << i;
        EXPECT_EQ (reader.getPlayPosition(), 44100 + 4410); // 4800 device frames are 4410 of the file
    }

    // A pause after 2.0 s of the device reads 88200, and resuming plays on from there.
    TrackPlayer reader (model.get());
    reader.play (file, 0);
    device->queueSilence (96000, 480); // only the position counts here, not what the read-ahead had
    ASSERT_TRUE (device->waitUntilDelivered());
    reader.togglePause();
    EXPECT_EQ (reader.getPlayPosition(), 88200);
    device->queueSilence (480 * 4, 480);
    ASSERT_TRUE (device->waitUntilDelivered());
    EXPECT_EQ (reader.getPlayPosition(), 88200) << "paused";
    reader.togglePause();
    EXPECT_EQ (reader.getPlayPosition(), 88200);

    reader.setPlayPosition (100000.0);
    EXPECT_EQ (reader.getPlayPosition(), 100000);
}

TEST_F (Player, AnUnreadableFileNeverPlays)
{
    const auto bad = dest.getChildFile ("bad.wav");
    bad.replaceWithText ("not a sound file");
    TrackPlayer reader (model.get());
    reader.play (bad, 0);
    EXPECT_FALSE (reader.isPlaying());
    EXPECT_EQ (reader.getTotalLength(), 0.0);
    const auto out = playBlocks (reader, 2);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
}

TEST_F (Player, NoBrokenFileEverPlays)
{
    for (const auto& bad : makeBadAudioCorpus (dest))
    {
        SCOPED_TRACE (bad.name);
        const auto before = contentOf (bad.file);
        const auto started = juce::Time::getMillisecondCounter();
        TrackPlayer reader (model.get());
        reader.play (bad.file, 0);
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        EXPECT_FALSE (reader.isPlaying());
        EXPECT_EQ (reader.getTotalLength(), 0.0);
        EXPECT_TRUE (contentOf (bad.file) == before);
    }
}

TEST_F (Player, AFileCutWhilePlayingEndsThePlayback)
{
    TrackPlayer reader (model.get());
    reader.play (file, 0);
    playBlocks (reader, 4);
    ASSERT_TRUE (reader.isPlaying());

    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 44100), 0);
    playBlocks (reader, 200);
    ASSERT_TRUE (reader.waitForReadAhead (512)) << "the read-ahead reaches the cut";
    EXPECT_FALSE (reader.isPlaying());
}

TEST_F (Player, APlayerTakesTheDeviceOnlyWhenItPlaysAndRemovesOnlyItsOwnCallback)
{
    ASSERT_TRUE (audio->startCapture (false));
    const auto* capture = (juce::AudioIODeviceCallback*) audio->getCallback();
    ASSERT_EQ (model->getInstalledCallback(), capture);
    {
        TrackPlayer idle (model.get());
    }
    EXPECT_EQ (model->getInstalledCallback(), capture) << "a player that never played leaves the capture alone";
    audio->stopCapture();
    EXPECT_TRUE (waitFor ("END"));
    EXPECT_EQ (model->getInstalledCallback(), nullptr);

    {
        TrackPlayer reader (model.get());
        reader.play (file, 0);
        EXPECT_EQ (model->getInstalledCallback(), (juce::AudioIODeviceCallback*) &reader);
        expectFileFrom (playBlocks (reader, 2), 0);
    }
    EXPECT_EQ (model->getInstalledCallback(), nullptr);
}
