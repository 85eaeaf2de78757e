#include "CaptureFixture.h"
#include "StallingStream.h"

#include "base/SampleConversion.h"

#include <unistd.h>

using namespace testing_support;

namespace
{
    // 8000 Hz in blocks of 800: ten blocks a second, so a minimum gap of 1 s is 10 blocks and a stop length of
    // 2 s is 20 blocks.
    const TestDeviceSettings slow { 2, 2, 8000.0, 800 };

    // Values go from 0.2 to 0.596 and repeat after 100 blocks, so within a shorter pattern each
    // sound block can be told from the others.
    float soundValue (int block)
    {
        return 0.2f + 0.004f * (float) (block % 100);
    }

    std::string repeat (char c, int n)
    {
        return std::string ((size_t) n, c);
    }

    /** The per-block values of a recorded file (blocks of 800 frames), rounded to the 16-bit step. */
    std::vector<int> blockValues (const juce::File& f, int blockSize = 800)
    {
        const auto audio = readAudio (f);
        std::vector<int> values;

        // One sample per block is enough, because feed queues blocks of constant value.
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            values.push_back ((int) std::lround (audio.getSample (0, start) * 32768.0f));
            EXPECT_EQ (audio.getSample (0, start), audio.getSample (1, start));
        }

        EXPECT_EQ (audio.getNumSamples() % blockSize, 0) << f.getFileName();
        return values;
    }

    // What blockValues should return for a file holding the pattern's blocks from "from" up to,
    // but not including, "to".
    std::vector<int> expectedValues (const std::string& pattern, int from, int to)
    {
        std::vector<int> v;

        for (int i = from; i < to; ++i)
        {
            const bool sound = pattern[(size_t) i] == 's' || pattern[(size_t) i] == '>';
            // Writing scales by 32767 while reading back divides by 32768, hence the two factors.
            // For block 0, 0.2 * 32767 = 6553.4 gives 6553; with 32768 it would be 6554.
            v.push_back (sound ? (int) std::lround (soundValue (i) * 32767.0f) : 0);
        }

        return v;
    }
}

struct Capture : public CaptureFixture
{
    /** Feeds a programme of blocks: 's' sound, '.' silence, '>' sound and ',' silence with a split request made
        just before the block. */
    void feed (const std::string& pattern)
    {
        positions.clear();
        device->setBlockHook (
            [this, pattern, first = device->getNumBlocksDelivered()] (int index)
            {
                const int i = index - first;
                if (i > 0 && i <= (int) pattern.size())
                    positions.push_back (audio->getTrackSamples());
                if (i >= 0 && i < (int) pattern.size() && (pattern[(size_t) i] == '>' || pattern[(size_t) i] == ','))
                    model->requestNextTrack();
            });

        for (size_t i = 0; i < pattern.size(); ++i)
        {
            const bool sound = pattern[i] == 's' || pattern[i] == '>';
            device->queueBlock (constantBlock (2, 800, sound ? soundValue ((int) i) : 0.0f));
        }

        ASSERT_TRUE (device->waitUntilDelivered());
        positions.push_back (audio->getTrackSamples());
    }

    /** Where the recording stood in its track after each block fed, as the status line reads it. */
    std::vector<juce::int64> positions;

    /** A fresh model, folder and controller for the next case of a table, recording slowly. */
    void startCase()
    {
        TearDown();
        SetUp();
        setUpSlowRecording();
    }

    // The quietest sound block, 0.2, is level 16 on the scale of 80 that the calibration tests
    // use, well above this threshold of 10.
    void setUpSlowRecording()
    {
        open (slow);
        model->setThreshold (10);
        model->setMinSilence (1);
        model->setSilenceLength (2);
    }
};

TEST_F (Capture, BlockCountsUseIntegerArithmeticAndEachStartTakesTheDevicesRate)
{
    struct Case
    {
        double rate;
        int buffer;
        int silence, minimum;
        int silenceBlocks, minimumBlocks;
    };
    const Case cases[] = {
        { 44100, 512, 15, 2, 1291, 172 },  { 48000, 256, 15, 2, 2812, 375 }, { 96000, 441, 15, 2, 3265, 435 },
        { 44100.0, 4096, 10, 1, 107, 10 }, { 22050, 1024, 3, 3, 64, 64 },    { 48000, 512, 50000, 2, 4687500, 187 }
    }; // 50000 s x 48000 is past 2^31
    open ({ 2, 2, 44100.0, 512 });

    for (const auto& c : cases)
    {
        auto setup = model->getDeviceManager().getAudioDeviceSetup();
        setup.sampleRate = c.rate;
        setup.bufferSize = c.buffer;
        ASSERT_TRUE (model->getDeviceManager().setAudioDeviceSetup (setup, true).isEmpty());
        CaptureCallback::setClock (
            dynamic_cast<TestAudioDevice*> (model->getDeviceManager().getCurrentAudioDevice())->clock());
        model->setSilenceLength (c.silence);
        model->setMinSilence (c.minimum);

        ASSERT_TRUE (audio->startCapture (true)) << c.rate;
        EXPECT_EQ (audio->getState()->silenceLengthBlocks, c.silenceBlocks) << c.rate << "/" << c.buffer;
        EXPECT_EQ (audio->getState()->minSilenceBlocks, c.minimumBlocks) << c.rate << "/" << c.buffer;
        EXPECT_EQ (audio->getCallback()->getSampleRate(), (int) c.rate);
        EXPECT_EQ (audio->getWriter()->getSampleRate(), (int) c.rate);
        audio->stopCapture();
        ASSERT_TRUE (waitFor ("END", (int) (&c - cases) + 1));
    }
}

TEST_F (Capture, TheSilenceStateMachineCutsTracksAsTheBlockTablesSay)
{
    struct Case
    {
        const char* name;
        std::string pattern;
        std::vector<std::pair<int, int>> files; // block ranges written to Track1, Track2, ...
        juce::StringArray events;
        const char* notice;
    };

    // Ten blocks a second: a lead of 5 blocks, a minimum gap of 10, a stop after more than 20 silent blocks. A run
    // that ends by silence ends its last file with the minimum gap after its last sound.
    const std::string end = repeat ('.', 25);
    const Case cases[] = {
        { "the lead-in opens the file with half a second",
          repeat ('.', 5) + "sss" + end,
          { { 0, 18 } },
          { "STARTED", "TRACK", "STALED", "END" },
          "No more stream detected" },
        { "a gap of the minimum stays in the track",
          "sss" + repeat ('.', 10) + "sss" + end,
          { { 0, 26 } },
          { "STARTED", "TRACK", "STALED", "END" },
          "No more stream detected" },
        { "a gap of minimum + 1 ends the track; the gap goes on into the files",
          "sss" + repeat ('.', 11) + "sss" + end,
          { { 0, 13 }, { 13, 27 } },
          { "STARTED", "TRACK", "STALED", "TRACK", "STALED", "END" },
          "No more stream detected" },
        { "a split in sound",
          "ss>s" + end,
          { { 0, 2 }, { 2, 14 } },
          { "STARTED", "TRACK", "TRACK", "STALED", "END" },
          "No more stream detected" },
        { "a split in the gap",
          "sss..." + std::string (",") + repeat ('.', 21),
          { { 0, 6 }, { 6, 13 } },
          { "STARTED", "TRACK", "TRACK", "STALED", "END" },
          "No more stream detected" },
        { "a split after the track ended is dropped",
          "sss" + repeat ('.', 12) + "," + repeat ('.', 12),
          { { 0, 13 } },
          { "STARTED", "TRACK", "STALED", "END" },
          "No more stream detected" },
        { "a split before any sound is dropped",
          ",..s" + end,
          { { 0, 14 } },
          { "STARTED", "TRACK", "STALED", "END" },
          "No more stream detected" },
        { "silence only", end, {}, { "STARTED", "END" }, "No stream detected" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startCase();
        ScriptedPrompts prompts;
        prompts.answer (1);

        ASSERT_TRUE (audio->startCapture (true));
        feed (c.pattern);
        ASSERT_TRUE (waitFor ("END"));

        EXPECT_EQ (events(), c.events);
        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].title, "End Capture");
        EXPECT_EQ (prompts.records[0].text, c.notice);
        EXPECT_EQ (prompts.records[0].buttons, juce::StringArray ("ok"));

        juce::StringArray expectedNames;
        for (size_t f = 0; f < c.files.size(); ++f)
        {
            const auto name = "Track" + juce::String ((int) f + 1) + ".wav";
            expectedNames.add (name);
            EXPECT_EQ (blockValues (dest.getChildFile (name)),
                       expectedValues (c.pattern, c.files[f].first, c.files[f].second))
                << name;
        }
        EXPECT_EQ (listedNames(), expectedNames);
        EXPECT_FALSE (dest.getChildFile ("Track" + juce::String ((int) c.files.size() + 1) + ".wav").exists());

        // The track's position counts whole blocks of the current file, block by block, and is -1 once the track
        // has ended (or before it began); a new file counts from its own start.
        juce::int64 longest = 0;
        for (auto& f : c.files)
            longest = std::max (longest, (juce::int64) (f.second - f.first) * 800);
        ASSERT_EQ (positions.size(), c.pattern.size());
        bool counted = false;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const auto v = positions[i];
            counted = counted || v > 0;
            if (v < 0)
            {
                EXPECT_EQ (v, -1) << i;
                continue;
            }
            EXPECT_EQ (v % 800, 0) << i;
            EXPECT_GT (v, 0) << i;
            EXPECT_LE (v, longest) << i;
            if (i > 0 && positions[i - 1] > 0 && v > positions[i - 1])
                EXPECT_EQ (v - positions[i - 1], 800) << i;
        }
        EXPECT_EQ (counted, ! c.files.empty());
        EXPECT_EQ (positions.back(), -1) << "the run ended after its track";
    }
}

TEST_F (Capture, CalibrationSetsTheThresholdFiveAboveTheLoudestBlockAndStopsTheRun)
{
    open (slow);
    // Starting far below the expected result means that 12 can only come from the calibration.
    model->setThreshold (-65);
    model->exchangeCalibrationRequest (true);
    ASSERT_TRUE (audio->startCapture (false));

    // The loudest level, 7.9, gives 7.9 + 5 = 12.9, cut to 12; rounding would give 13. The quieter
    // 7.1 after it must not lower the result.
    for (const float level : { 3.2f, 7.9f, 7.1f })
        device->queueBlock (constantBlock (2, 800, level / 80.0f));

    ASSERT_TRUE (device->waitUntilDelivered());
    // The threshold reaches the model through the message thread, so messages have to be pumped.
    // It is raised during the calibration, not just at its end.
    ASSERT_TRUE (pumpUntil ([&] { return model->getThreshold() == 12; }));
    EXPECT_TRUE (model->isCalibrating());
    EXPECT_FALSE (audio->startCapture (false)) << "a start during a calibration is refused";

    // Five seconds are 50 blocks: the rest of them compare, the 51st ends the calibration.
    device->queueSignal (constantBlock (2, 800 * 47, 0.0f), 800);
    device->queueBlock (constantBlock (2, 800, 0.3f)); // block 51: not compared
    ASSERT_TRUE (device->waitUntilDelivered());
    ASSERT_TRUE (waitFor ("END"));
    // Had block 51 been compared, its level of 24 would have made the threshold 29.
    EXPECT_EQ (model->getThreshold(), 12);
    EXPECT_FALSE (model->isCalibrating());
    EXPECT_EQ (events(), juce::StringArray ({ "STARTED", "END" }));
}

TEST_F (Capture, CalibrationAt44100Compares431BlocksAndTheNextEndsIt)
{
    open ({ 2, 2, 44100.0, 512 });
    model->setThreshold (-65);
    model->exchangeCalibrationRequest (true);
    ASSERT_TRUE (audio->startCapture (false));
    // Five seconds are 220500 samples. Before block 431 there are 430 * 512 = 220160, so it still
    // counts; before block 432 there are 220672, so it ends the calibration. These first 430
    // blocks are only level 0.8.
    device->queueSignal (constantBlock (2, 512 * 430, 0.01f), 512);
    device->queueBlock (constantBlock (2, 512, 0.25f)); // block 431: level 20
    device->queueBlock (constantBlock (2, 512, 0.5f)); // block 432: ends the calibration
    ASSERT_TRUE (device->waitUntilDelivered());
    ASSERT_TRUE (waitFor ("END"));
    // 20 + 5 from block 431; block 432 at level 40 would have given 45.
    EXPECT_EQ (model->getThreshold(), 25);
}

TEST_F (Capture, ABlockClockFrozenForTwelveBlocksGivesErrorAndForgetsTheDeviceState)
{
    for (const bool record : { true, false })
    {
        SCOPED_TRACE (record ? "recording" : "monitoring");
        TearDown();
        SetUp();
        messages.clear();
        open (slow);
        // The state is saved and checked first, so that its absence after the error shows that the
        // run removed it.
        model->saveDeviceState();
        ASSERT_TRUE (model->getSettings().containsKey ("devicesettings"));
        model->setThreshold (10);

        ASSERT_TRUE (audio->startCapture (record));
        // The first block comes a block's duration after the start, the following ones in the same millisecond.
        device->setBlockHook (
            [this] (int index)
            {
                if (index == 0)
                    device->setClockStepMs (0.0);
            });
        device->queueSignal (constantBlock (2, 800 * 11, 0.5f), 800);
        ASSERT_TRUE (device->waitUntilDelivered());
        // Gives an ERROR sent too early the time to arrive before the count is checked.
        pump (100);
        EXPECT_EQ (countOf ("ERROR"), 0) << "eleven blocks are not enough";
        EXPECT_FALSE (audio->getCallback()->isStopped());

        device->queueBlock (constantBlock (2, 800, 0.5f));
        ASSERT_TRUE (device->waitUntilDelivered());
        ASSERT_TRUE (waitFor ("ERROR"));
        EXPECT_TRUE (audio->getCallback()->isStopped());
        EXPECT_FALSE (model->getSettings().containsKey ("devicesettings"));

        if (record)
        {
            ASSERT_TRUE (waitFor ("END")) << "a recording run stops itself";
        }
        else
        {
            // Long enough for an unwanted stop to show itself; END may come only after the
            // explicit stopCapture.
            pump (800);
            EXPECT_EQ (countOf ("END"), 0) << "a monitoring run is left to the capture page";
            audio->stopCapture();
            ASSERT_TRUE (waitFor ("END"));
        }
    }
}

TEST_F (Capture, OneInputChannelGivesTheSameSamplesOnBothChannelsAndANullFirstInputIsSkipped)
{
    open ({ 1, 2, 8000.0, 800 });
    model->setThreshold (10);
    model->setPreamp (false);
    // With the filter at work, equal channels also show that both sides were filtered alike, and
    // the unchanged input shows that filtering was done on a copy.
    model->setRumbleFilter (true);
    ASSERT_TRUE (audio->startCapture (true));
    device->queueSignal (makeTone (1, 8000, 440.0, 8000.0, 0.5f), 800);
    ASSERT_TRUE (device->waitUntilDelivered());
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));

    const auto recorded = readAudio (dest.getChildFile ("Track1.wav"));
    ASSERT_EQ (recorded.getNumSamples(), 8000);
    for (int i = 0; i < 8000; ++i)
        ASSERT_EQ (recorded.getSample (0, i), recorded.getSample (1, i));
    EXPECT_EQ (device->getNumInputBlocksChanged(), 0) << "the device's input arrays are never written";

    // Three inputs with a null first entry: inputs 2 and 3 become left and right.
    TearDown();
    SetUp();
    open ({ 3, 2, 8000.0, 800 });
    model->setThreshold (10);
    device->setNullInputChannel (0);
    ASSERT_TRUE (audio->startCapture (true));
    juce::AudioBuffer<float> block (3, 800);
    block.clear();
    // Different values with opposite signs reveal swapped channels as well as a wrong choice of
    // inputs.
    juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.25f, 800);
    juce::FloatVectorOperations::fill (block.getWritePointer (2), -0.5f, 800);
    device->queueBlock (block);
    ASSERT_TRUE (device->waitUntilDelivered());
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));
    const auto three = readAudio (dest.getChildFile ("Track1.wav"));
    ASSERT_EQ (three.getNumSamples(), 800);
    EXPECT_NEAR (three.getSample (0, 10), 0.25f, 1.0e-4f);
    EXPECT_NEAR (three.getSample (1, 10), -0.5f, 1.0e-4f);
}

TEST_F (Capture, EchoCopiesTheFilteredInputAndEveryOtherOutputIsSilent)
{
    open ({ 2, 3, 8000.0, 800 });
    model->setPreamp (false);
    model->setRumbleFilter (true);
    model->setEcho (true);
    ASSERT_TRUE (audio->startCapture (false));
    const auto tone = makeTone (2, 1600, 1000.0, 8000.0, 0.5f);
    device->queueSignal (tone, 800);
    // Waiting here puts the change of echo exactly between the second and the third block, so
    // samples 0 to 1599 are echoed and 1600 to 3199 are silent.
    ASSERT_TRUE (device->waitUntilDelivered());

    model->setEcho (false);
    device->queueSignal (tone, 800);
    ASSERT_TRUE (device->waitUntilDelivered());
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));

    const auto out = device->getRecordedOutput();
    ASSERT_EQ (out.getNumChannels(), 3);
    ASSERT_EQ (out.getNumSamples(), 3200);
    EXPECT_GT (out.getMagnitude (0, 0, 1600), 0.2f) << "echoed, RIAA-filtered";
    EXPECT_EQ (out.getMagnitude (0, 0, 1600), out.getMagnitude (1, 0, 1600));
    EXPECT_EQ (out.getMagnitude (2, 0, 1600), 0.0f) << "the third output is zeroed, not left as it was";
    EXPECT_EQ (out.getMagnitude (0, 1600, 1600), 0.0f);
    EXPECT_EQ (out.getMagnitude (1, 1600, 1600), 0.0f);
    EXPECT_EQ (out.getMagnitude (2, 1600, 1600), 0.0f);
    EXPECT_EQ (device->getNumInputBlocksChanged(), 0);

    // The preview gets the filtered left samples.
    EXPECT_GT (model->takePreviewSamples().size(), 0);
}

TEST_F (Capture, TwoRunsNumberOnAndAStopBeforeSoundListsNothing)
{
    setUpSlowRecording();
    // 100 s are 1000 blocks, so silence cannot end these runs and no notice comes up; only
    // stopCapture ends them.
    model->setSilenceLength (100);

    ASSERT_TRUE (audio->startCapture (true));
    feed ("sss" + repeat ('.', 11) + "ss");
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track1.wav", "Track2.wav" }));

    // A run stopped before any sound lists nothing, not even the last run's file when the user removed it.
    model->removeTrackAt (1);
    ASSERT_TRUE (audio->startCapture (true));
    feed ("....");
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END", 2));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track1.wav" }));

    // The next run's first file comes after the tracks added so far, and only with sound.
    messages.clear();
    ASSERT_TRUE (audio->startCapture (true));
    feed ("..ss");
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));
    EXPECT_EQ (events(), juce::StringArray ({ "STARTED", "TRACK", "END" }));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track1.wav", "Track3.wav" }));
    // Two silent blocks and two of sound.
    EXPECT_EQ (blockValues (dest.getChildFile ("Track3.wav")).size(), 4u) << "the lead-in opens the file";
}

TEST_F (Capture, TheFirstTrackNumberIsNeverThatOfAListedFile)
{
    setUpSlowRecording();
    juce::AudioBuffer<float> old (2, 100);
    old.clear();
    ASSERT_TRUE (writeWav (dest.getChildFile ("Track2.wav"), old, 8000.0));
    model->addTrack (dest.getChildFile ("Track2.wav").getFullPathName(), OutputFormat::wav);
    // Counting on from one added track would give Track2.wav, the very name that is listed, so the
    // run has to move on to 3.
    ASSERT_EQ (model->getNumTracksAdded(), 1);

    ASSERT_TRUE (audio->startCapture (true));
    feed ("ss");
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track2.wav", "Track3.wav" }));
    EXPECT_EQ (readAudio (dest.getChildFile ("Track2.wav")).getNumSamples(), 100) << "the listed track is untouched";
}

TEST_F (Capture, KeptTrackFilesOnDiskSurviveANewCaptureInTheirFolder)
{
    // "Keep Original wave files", then a new project in the same folder: the list is empty, the files are not.
    setUpSlowRecording();
    juce::AudioBuffer<float> old (2, 100);
    old.clear();
    ASSERT_TRUE (writeWav (dest.getChildFile ("Track1.wav"), old, 8000.0));
    ASSERT_TRUE (writeWav (dest.getChildFile ("Track2.wav"), old, 8000.0));
    ASSERT_EQ (model->getNumTracks(), 0);

    ASSERT_TRUE (audio->startCapture (true));
    feed ("sss" + repeat ('.', 11) + "ss");
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));

    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track3.wav", "Track4.wav" }));
    for (auto* kept : { "Track1.wav", "Track2.wav" })
        EXPECT_EQ (readAudio (dest.getChildFile (kept)).getNumSamples(), 100) << kept << " is untouched";

    // A file that appears on disk during the run is skipped too when the next track begins.
    messages.clear();
    // The next run takes 5 for its first track, finds 6 taken on disk and goes on to 7.
    ASSERT_TRUE (writeWav (dest.getChildFile ("Track6.wav"), old, 8000.0));
    ASSERT_TRUE (audio->startCapture (true));
    feed ("sss" + repeat ('.', 11) + "ss");
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track3.wav", "Track4.wav", "Track5.wav", "Track7.wav" }));
    EXPECT_EQ (readAudio (dest.getChildFile ("Track6.wav")).getNumSamples(), 100);
}

TEST_F (Capture, StopsAreServedOnceAndAStartIsRefusedWhileARunIsActive)
{
    setUpSlowRecording();
    EXPECT_FALSE (audio->startCapture (true) && audio->startCapture (true)) << "the second start is refused";
    audio->stopCapture();
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));
    ASSERT_TRUE (drainMessages()); // a second END, sent by the second stop, would have come by now
    EXPECT_EQ (events(), juce::StringArray ({ "STARTED", "END" }));

    // A user stop while the end notice is up races the stop the notice would request: one END, one listed file.
    messages.clear();
    ScriptedPrompts prompts;
    prompts.answer (1);
    prompts.onPrompt = [this] (const PromptRecord&) { audio->stopCapture(); };
    ASSERT_TRUE (audio->startCapture (true));
    feed ("ss" + repeat ('.', 25));
    ASSERT_TRUE (waitFor ("END"));
    pump (1000);
    EXPECT_EQ (events(), juce::StringArray ({ "STARTED", "TRACK", "STALED", "END" }));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track1.wav" }));
    EXPECT_EQ (prompts.records.size(), 1u);

    // A restart right after a stop is watched too: its own end by silence is served.
    messages.clear();
    prompts.onPrompt = nullptr;
    prompts.answer (1);
    ASSERT_TRUE (audio->startCapture (true));
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));
    ASSERT_TRUE (audio->startCapture (true));
    feed ("ss" + repeat ('.', 25));
    ASSERT_TRUE (waitFor ("END", 2));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track1.wav", "Track2.wav" }));
}

TEST_F (Capture, AStopTakesOnlyItsOwnCallbackOffAndAnotherFolderGetsAWriterOfItsOwn)
{
    struct SilentCallback : public juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int n,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int c = 0; c < numOutputs; ++c)
                juce::FloatVectorOperations::clear (outputs[c], n);
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    } other;

    setUpSlowRecording();
    model->setSilenceLength (100);
    ASSERT_TRUE (audio->startCapture (true));
    feed ("ss");

    // Another object took the device meanwhile: the stop leaves its callback where it is.
    model->setInstalledCallback (&other);
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));
    EXPECT_EQ (model->getInstalledCallback(), &other);
    model->setInstalledCallback (nullptr);

    // A run into another folder records through a writer of that folder.
    const auto second = temp.file ("second");
    ASSERT_TRUE (second.createDirectory());
    model->setDestDir (second.getFullPathName());
    ASSERT_TRUE (audio->startCapture (true));
    EXPECT_EQ (audio->getWriter()->getDir(), second.getFullPathName());
    feed ("ss");
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END", 2));
    EXPECT_EQ (blockValues (dest.getChildFile ("Track1.wav")).size(), 2u);
    EXPECT_EQ (blockValues (second.getChildFile ("Track2.wav")).size(), 2u);
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track1.wav", "Track2.wav" }));
}

TEST_F (Capture, OnAHungDiskAStopAndTheEndBySilenceReturnAtOnceAndWhatFollowsWaitsForTheFile)
{
    struct Case
    {
        const char* name;
        std::string pattern;
        bool userStop; // the user stops; otherwise the run ends by silence
        juce::StringArray notices;
    };
    const Case cases[] = { { "a stop", "ssss", true, {} },
                           { "the end by silence", "ssss" + repeat ('.', 25), false, { "End Capture" } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startCase();
        ScriptedPrompts prompts;
        if (! c.userStop)
            prompts.answer (1);
        juce::StringArray listedAtNotice;
        prompts.onPrompt = [&] (const PromptRecord&) { listedAtNotice = listedNames(); };

        {
            ScopedHungDisk disk;
            ASSERT_TRUE (audio->startCapture (true));
            feed (c.pattern);

            if (c.userStop)
                audio->stopCapture();

            // The message thread goes on while nothing reaches the disk; what depends on the file waits for it.
            TickCounter counter;
            ASSERT_TRUE (pumpUntil ([&] { return counter.ticks >= 20; }));
            EXPECT_EQ (countOf ("END"), 0);
            EXPECT_TRUE (prompts.records.empty()) << "no notice before the last file is complete";
            EXPECT_EQ (model->getNumTracks(), 0);
            EXPECT_TRUE (audio->isRunning());
            EXPECT_TRUE (audio->isWriting());
            EXPECT_FALSE (audio->startCapture (true)) << "the next capture waits for the file";
        }

        ASSERT_TRUE (waitFor ("END"));
        juce::StringArray notices;
        for (auto& r : prompts.records)
            notices.add (r.title);
        EXPECT_EQ (notices, c.notices);
        if (! c.userStop)
            EXPECT_EQ (listedAtNotice, juce::StringArray ({ "Track1.wav" })) << "listed before the notice";
        EXPECT_EQ (listedNames(), juce::StringArray ({ "Track1.wav" }));
        // A stop keeps what reached the file; the end by silence ends it with its minimum gap of 10 blocks.
        EXPECT_EQ (blockValues (dest.getChildFile ("Track1.wav")),
                   expectedValues (c.pattern, 0, c.userStop ? 4 : 4 + 10));
        EXPECT_FALSE (audio->isRunning());
    }
}

TEST_F (Capture, NoDeviceMeansNoStartAndTheControllerCanBeDeletedWhileItWatches)
{
    makeController();
    model->getDeviceManager().closeAudioDevice();
    const int before = model->recordState();
    EXPECT_FALSE (audio->startCapture (true));
    EXPECT_EQ ((int) model->recordState(), before);
    ASSERT_TRUE (drainMessages()); // a message of the refused start would have come by now
    EXPECT_TRUE (messages.isEmpty());

    open (slow);
    ASSERT_TRUE (audio->startCapture (false));
    EXPECT_TRUE (audio->isThreadRunning());
    // A watcher that did not stop when asked would be killed by the destructor, which JUCE's checks report.
    audio = nullptr;
    controller.reset();
    EXPECT_EQ (model->getInstalledCallback(), nullptr);
}

TEST_F (Capture, AFileThatCannotBeWrittenStopsTheCaptureWithOneErrorBox)
{
    setUpSlowRecording();
    // Names that are not on disk but cannot be created: links into a folder that does not exist.
    for (auto* n : { "Track1.wav", "Track01.wav" })
        ASSERT_EQ (symlink ("/nonexistent-sulcora-folder/x", dest.getChildFile (n).getFullPathName().toRawUTF8()), 0);

    ScriptedPrompts prompts;
    prompts.answer (1);
    ASSERT_TRUE (audio->startCapture (true));
    feed ("ssssss");
    ASSERT_TRUE (waitFor ("END"));
    // END comes once everything the callback and the writer handed over has been delivered: a second box would
    // have been shown before it.
    ASSERT_TRUE (drainMessages());
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
    // The file it could not make, and why.
    EXPECT_EQ (prompts.records[0].text, "Error while writing output file\n"
                                            + dest.getChildFile ("Track1.wav").getFullPathName()
                                            + "\nfile or folder not found");
    EXPECT_EQ (model->getNumTracks(), 0) << "only files that exist are listed";
}

TEST_F (Capture, HandOversNeverReachADestroyedModel)
{
    setUpSlowRecording();
    model->setSilenceLength (100);
    model->exchangeCalibrationRequest (true);
    ASSERT_TRUE (audio->startCapture (true));
    feed ("sss" + repeat ('.', 11) + "ss"); // a listed file, thresholds and messages wait for the message thread
    // Destroyed before messages are pumped again, so the waiting hand-overs run in the next pump
    // and must notice that the model is gone. The run itself goes on and can still be stopped.
    model.reset();
    pump (200);
    audio->stopCapture();
    EXPECT_TRUE (waitFor ("END"));
    EXPECT_FALSE (audio->startCapture (true)) << "no model, no start";
}

TEST_F (Capture, AChangeOfDeviceRateBetweenRunsGivesFilesWithTheNewRate)
{
    setUpSlowRecording();
    model->setSilenceLength (100);
    ASSERT_TRUE (audio->startCapture (true));
    feed ("ss");
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END"));

    auto setup = model->getDeviceManager().getAudioDeviceSetup();
    setup.sampleRate = 16000.0;
    ASSERT_TRUE (model->getDeviceManager().setAudioDeviceSetup (setup, true).isEmpty());
    device = dynamic_cast<TestAudioDevice*> (model->getDeviceManager().getCurrentAudioDevice());
    CaptureCallback::setClock (device->clock());
    ASSERT_TRUE (audio->startCapture (true));
    feed ("ss");
    audio->stopCapture();
    ASSERT_TRUE (waitFor ("END", 2));

    double first = 0, second = 0;
    EXPECT_EQ (readAudio (dest.getChildFile ("Track1.wav"), &first).getNumSamples(), 1600);
    EXPECT_EQ (readAudio (dest.getChildFile ("Track2.wav"), &second).getNumSamples(), 1600);
    EXPECT_EQ (first, 8000.0);
    EXPECT_EQ (second, 16000.0);
}

TEST_F (Capture, ADeviceRestartInTheMiddleOfARunKeepsItsTrackAndTheBlocksItHeld)
{
    // The run of "a gap of minimum + 1", with the device restarted in the gap, past the minimum, while the cutter
    // holds blocks back: the files are what they are without the restart.
    setUpSlowRecording();
    ScriptedPrompts prompts;
    prompts.answer (1);
    const std::string before = "sss" + repeat ('.', 13), after = "sss" + repeat ('.', 25);
    ASSERT_TRUE (audio->startCapture (true));
    feed (before);

    // The restart starts the callback before the new device's clock is handed over: until then it reads the old
    // device's last time, not the device that is deleted.
    const auto lastMs = device->getClockMs();
    CaptureCallback::setClock ([lastMs] { return lastMs; });
    auto& manager = model->getDeviceManager();
    manager.closeAudioDevice();
    manager.restartLastAudioDevice();
    device = dynamic_cast<TestAudioDevice*> (manager.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    CaptureCallback::setClock (device->clock());
    EXPECT_FALSE (audio->getCallback()->isStopped());

    feed (after);
    ASSERT_TRUE (waitFor ("END"));

    EXPECT_EQ (listedNames(), juce::StringArray ({ "Track1.wav", "Track2.wav" }));
    EXPECT_EQ (blockValues (dest.getChildFile ("Track1.wav")), expectedValues (before, 0, 13));
    auto second = expectedValues (before, 13, 16); // held across the restart: they open the new file
    const auto rest = expectedValues (after, 0, 13);
    second.insert (second.end(), rest.begin(), rest.end());
    EXPECT_EQ (blockValues (dest.getChildFile ("Track2.wav")), second);
}

TEST_F (Capture, TheClipNoteComesWhenTheFilteredSamplesReachFullScale)
{
    // A low tone at a third of full scale: far below full scale as measured before the filters, but the RIAA
    // curve lifts 30 Hz by about 18 dB, past full scale.
    struct Case
    {
        bool preamp;
        float amplitude;
        bool clips;
    };

    for (const auto& c : { Case { true, 0.33f, false }, Case { false, 0.33f, true }, Case { false, 0.02f, false },
                           Case { true, 1.0f, true } })
    {
        SCOPED_TRACE (juce::String (c.preamp ? "preamplifier, " : "RIAA, ") + juce::String (c.amplitude));
        TearDown();
        SetUp();
        open ({ 2, 2, 44100.0, 512 });
        model->setPreamp (c.preamp);
        ASSERT_TRUE (audio->startCapture (false));
        model->takeClipping();
        device->queueSignal (makeTone (2, 44100, 30.0, 44100.0, c.amplitude), 512);
        ASSERT_TRUE (device->waitUntilDelivered());
        EXPECT_EQ (model->takeClipping(), c.clips);
        EXPECT_LT (model->getSmoothedLevels()[0], c.amplitude) << "the level is the input's, before the filters";
        audio->stopCapture();
        ASSERT_TRUE (waitFor ("END"));
    }
}

//==============================================================================
namespace
{
    /** The side the killed recording plays, at 44100 Hz in blocks of 441: a tone of 1.5 s, 1.5 s of silence (past
        the minimum gap of 1 s: a cut half a second before the second tone), then the second tone. */
    namespace killed_side
    {
        constexpr int block = 441;
        constexpr juce::int64 gapStart = 150 * block, secondTone = 300 * block, firstFileFrames = 250 * block;
        const char* const folderVariable = "SULCORA_KILLED_CAPTURE_FOLDER";

        float sample (juce::int64 frame)
        {
            if (frame >= gapStart && frame < secondTone)
                return 0.0f;

            return (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 437.0 * (double) frame / 44100.0));
        }
    }
}

// A recording in a child process, killed mid-track: each Track file reads back, with JUCE and with sox, holding what
// was recorded up to a second before the kill.
TEST (KilledCapture, EveryTrackFileReadsBackWithAllButTheLastSecond)
{
    using namespace killed_side;
    TempFolder temp;
    setenv (folderVariable, temp.folder.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    ASSERT_TRUE (child.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=KilledCaptureChild.*" }));
    unsetenv (folderVariable);

    // The child reports each block the device has delivered; two seconds into the second tone it is killed.
    juce::int64 fed = 0;
    juce::String line;

    while (fed < secondTone + 2 * 44100)
    {
        char c = 0;
        ASSERT_EQ (child.readProcessOutput (&c, 1), 1) << "the child ended before it was killed";

        if (c != '\n')
        {
            line << juce::String::charToString ((juce::juce_wchar) (juce::uint8) c);
            continue;
        }

        if (line.startsWith ("FED "))
            fed = line.substring (4).getLargeIntValue();

        line.clear();
    }

    ASSERT_TRUE (child.kill());
    ASSERT_TRUE (child.waitForProcessToFinish (10000));

    const juce::int64 minimum[] = { firstFileFrames, fed - firstFileFrames - 44100 };
    const juce::int64 maximum[] = { firstFileFrames, fed - firstFileFrames };
    juce::int64 start = 0;

    for (int f = 0; f < 2; ++f)
    {
        const auto file = temp.file ("Track" + juce::String (f + 1) + ".wav");
        SCOPED_TRACE (file.getFileName());
        double rate = 0.0;
        const auto audio = readAudio (file, &rate);
        EXPECT_EQ (rate, 44100.0);
        EXPECT_GE (audio.getNumSamples(), minimum[f]);
        EXPECT_LE (audio.getNumSamples(), maximum[f]);

        juce::String soxLength;
        EXPECT_EQ (runCommand ("soxi -s " + file.getFullPathName().quoted(), &soxLength), 0);
        EXPECT_EQ (soxLength.trim().getLargeIntValue(), audio.getNumSamples());

        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ ((int) std::lround (audio.getSample (0, i) * 32768.0f),
                       floatToInt16 (sample (start + i), Int16Scale::times32767))
                << "frame " << i;

        start += audio.getNumSamples();
    }
}

TEST (KilledCaptureChild, RecordsUntilKilled)
{
    using namespace killed_side;
    const char* folder = std::getenv (folderVariable);

    if (folder == nullptr)
        GTEST_SKIP() << "only run as the child of the kill test";

    AppModel model;
    model.setDestDir (folder);
    model.setPreamp (true);
    model.setRumbleFilter (false);
    model.setThreshold (10);
    model.setMinSilence (1);
    model.setSilenceLength (100);
    auto* device = installTestDevice (model.getDeviceManager(), { 2, 2, 44100.0, block });
    ASSERT_NE (device, nullptr);
    CaptureCallback::setClock (device->clock());
    CaptureController controller (&model);
    ASSERT_TRUE (controller.startCapture (true));

    // Block after block in real time, as a sound card delivers them, until the parent kills this process.
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (juce::int64 frame = 0;; frame += block)
    {
        juce::AudioBuffer<float> input (2, block);

        for (int i = 0; i < block; ++i)
            input.setSample (0, i, sample (frame + i));

        input.copyFrom (1, 0, input, 0, 0, block);
        device->queueBlock (input);
        ASSERT_TRUE (device->waitUntilDelivered());
        std::printf ("FED %lld\n", (long long) (frame + block));
        std::fflush (stdout);

        const auto due = started + (double) (frame + block) * 1000.0 / 44100.0;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (
            juce::jmax (0, (int) (due - juce::Time::getMillisecondCounterHiRes())));
    }
}
