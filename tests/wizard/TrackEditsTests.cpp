// The track page's edits without a display: the split with its conversion of a non-WAV track, the effects run
// with its cache and its decode, and Apply.
#include "DirectTrackWorkers.h"
#include "base/CheckedAudioInput.h"
#include "base/Prompts.h"
#include "wizard/TrackEdits.h"
#include "wizard/TrackListEdits.h"

#include <cerrno>

using namespace testing_support;

namespace
{
    constexpr int rampFrames = 3 * 44100;

    float peakOf (const juce::File& file)
    {
        const auto audio = readAudio (file);
        return audio.getNumSamples() > 0 ? audio.getMagnitude (0, audio.getNumSamples()) : -1.0f;
    }

    juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    struct TrackEditsTest : public FreshSettingsTest
    {
        TempFolder temp;
        AppModel model;
        ScriptedPrompts prompts;
        DirectTrackWorkers workers;
        EffectsCache cache;

        TrackEdits edits() { return TrackEdits (model, prompts, workers, cache); }

        /** A 44100 Hz WAV file listed as a track: a ramp, so that every sample tells its place. */
        juce::File addRamp (const juce::String& name, int frames = rampFrames)
        {
            return addFile (name, makeRamp (2, frames));
        }

        juce::File addTone (const juce::String& name, float amplitude = 0.3f, int frames = 22050)
        {
            return addFile (name, makeTone (2, frames, 440.0, 44100.0, amplitude));
        }

        juce::File addFile (const juce::String& name, const juce::AudioBuffer<float>& audio)
        {
            const auto file = temp.file (name);
            EXPECT_TRUE (writeWav (file, audio, 44100.0));
            model.addTrack (file.getFullPathName(), OutputFormat::wav, true);
            return file;
        }

        juce::File addFlac (const juce::String& name, float amplitude = 0.3f)
        {
            const auto file = temp.file (name);
            EXPECT_TRUE (writeFlac (file, makeTone (2, 22050, 440.0, 44100.0, amplitude), 44100.0));
            model.addTrack (file.getFullPathName(), OutputFormat::flac);
            return file;
        }

        juce::StringArray names() const { return trackNamesOf (model); }

        /** The staging files (of a copy, a move or a split) left in the tracks' folder. */
        juce::StringArray stagingLeft() const
        {
            juce::StringArray left;
            for (auto& f : temp.folder.findChildFiles (juce::File::findFilesAndDirectories, false))
                if (isStagingFile (f))
                    left.add (f.getFileName());
            return left;
        }
    };

    const juce::String moveError = "An error occured when trying to move the track";

    using Result = TrackEdits::SplitOutcome::Result;
}

//==============================================================================
TEST_F (TrackEditsTest, SplitCutsAtThePositionAndListsTheSecondPartUnderTheNextFreeName)
{
    const struct
    {
        const char* what;
        const char* track;
        juce::StringArray taken; // other files in the folder, not tracks
        int cut;
        juce::StringArray namesAfter;
        const char* secondPart;
    } cases[] = {
        { "a cut inside the track", "Track3.wav", {}, 10240, { "Track3", "Track3(2)", "Track4" }, "Track3(2).wav" },
        { "files of the user's named like the parts stay",
          "Track3.wav",
          { "Track3_start.wav", "Track3_end.wav" },
          10240,
          { "Track3", "Track3(2)", "Track4" },
          "Track3(2).wav" },
        { "the free name skips a taken one",
          "Track3.wav",
          { "Track3(2).wav" },
          10240,
          { "Track3", "Track3(3)", "Track4" },
          "Track3(3).wav" },
        { "a numbered track counts on", "Song(2).wav", {}, 44100, { "Song(2)", "Song(3)", "Track4" }, "Song(3).wav" },
        { "at the start", "Track3.wav", {}, 0, { "Track3", "Track3(2)", "Track4" }, "Track3(2).wav" },
        { "on a block boundary", "Track3.wav", {}, 960 * 30, { "Track3", "Track3(2)", "Track4" }, "Track3(2).wav" },
        { "beyond the end", "Track3.wav", {}, rampFrames + 5000, { "Track3", "Track3(2)", "Track4" }, "Track3(2).wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        model.clearTracks();
        temp.folder.deleteRecursively();
        ASSERT_TRUE (temp.folder.createDirectory());
        for (auto& name : c.taken)
            ASSERT_TRUE (temp.file (name).replaceWithText ("someone else's"));

        const auto track = addRamp (c.track);
        addRamp ("Track4.wav");
        const auto original = readAudio (track);

        const auto outcome = edits().split (0, c.cut / 44100.0);

        EXPECT_EQ (outcome.result, Result::split);
        EXPECT_EQ (outcome.secondPartRow, 1);
        EXPECT_FALSE (outcome.converted.happened());
        EXPECT_EQ (names(), c.namesAfter);
        EXPECT_EQ (model.getTrackFormat (1), OutputFormat::wav);
        EXPECT_TRUE (model.isTrackCreatedByProgram (1));

        const int cut = juce::jmin (c.cut, rampFrames);
        const auto first = readAudio (track);
        const auto second = readAudio (temp.file (c.secondPart));
        ASSERT_EQ (first.getNumSamples(), cut);
        ASSERT_EQ (second.getNumSamples(), rampFrames - cut);
        if (cut > 0)
            EXPECT_EQ (first.getSample (0, cut - 1), original.getSample (0, cut - 1));
        if (cut < rampFrames)
            EXPECT_EQ (second.getSample (0, 0), original.getSample (0, cut));

        for (auto& name : c.taken)
            EXPECT_EQ (temp.file (name).loadFileAsString(), "someone else's");
        EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles),
                   c.taken.size() + 3);
        EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), c.taken.size() + 3)
            << "no part is left under its hidden name";
        EXPECT_EQ (workers.ran, juce::StringArray ("split"));
        workers.ran.clear();
    }
}

TEST_F (TrackEditsTest, ANonWavTrackIsConvertedBesideTheUserFileAndAFailedConversionSplitsNothing)
{
    const auto flac = addFlac ("Song.flac");
    const auto flacData = contentOf (flac);
    ASSERT_TRUE (temp.file ("Song.wav").replaceWithText ("someone else's"));
    addRamp ("After.wav");
    model.setOutputFormat (OutputFormat::oggVorbis);
    const SettingsFileWatch settingsFile (model);

    const auto outcome = edits().split (0, 10240 / 44100.0);

    EXPECT_EQ (outcome.result, Result::split);
    EXPECT_EQ (outcome.converted.oldPath, flac.getFullPathName());
    EXPECT_EQ (outcome.converted.newPath, temp.file ("Song(2).wav").getFullPathName());
    EXPECT_EQ (names(), juce::StringArray ({ "Song(2)", "Song(3)", "After" }));
    EXPECT_EQ (model.getTrackFormat (0), OutputFormat::wav);
    EXPECT_EQ (readAudio (temp.file ("Song(2).wav")).getNumSamples(), 10240);
    EXPECT_EQ (readAudio (temp.file ("Song(3).wav")).getNumSamples(), 22050 - 10240);
    EXPECT_EQ (temp.file ("Song.wav").loadFileAsString(), "someone else's");
    EXPECT_EQ (contentOf (flac), flacData) << "the user's file stays as it was";
    EXPECT_EQ (model.getOutputFormat(), OutputFormat::oggVorbis);
    EXPECT_TRUE (settingsFile.untouched()) << "a decode changes no setting";

    // A track that cannot be converted is not split, and its file is never overwritten with WAV data.
    const auto ogg = temp.file ("Broken.ogg");
    ASSERT_TRUE (ogg.replaceWithText ("not an ogg file"));
    model.setTrackPath (2, ogg.getFullPathName());
    workers.ran.clear();
    prompts.answer (0);
    EXPECT_EQ (edits().split (2, 0.1).result, Result::notConverted);
    EXPECT_EQ (workers.ran, juce::StringArray ("decode"));
    ASSERT_EQ (prompts.records.size(), 1u) << "the refusal is told, with its reason";
    EXPECT_EQ (prompts.records[0].text,
               textWithReason ("Error while opening input file", CheckedAudioInput::getLastFailureReason (ogg)));
    EXPECT_EQ (ogg.loadFileAsString(), "not an ogg file");
    EXPECT_EQ (model.getTrackPath (2), ogg.getFullPathName());
    EXPECT_EQ (model.getNumTracks(), 3);
    EXPECT_FALSE (temp.file ("Broken.wav").exists());
    EXPECT_EQ (model.getOutputFormat(), OutputFormat::oggVorbis);
}

TEST_F (TrackEditsTest, SplitWithoutATrackOrCancelledLeavesTheTrackAsItWas)
{
    const auto track = addRamp ("Track1.wav");
    const auto gone = temp.file ("Gone.wav");
    model.addTrack (gone.getFullPathName(), OutputFormat::wav);
    const auto before = contentOf (track);

    for (int row : { -1, 2, 1 })
        EXPECT_EQ (edits().split (row, 0.5).result, Result::noTrack) << row;
    EXPECT_TRUE (workers.ran.isEmpty());

    // A processed copy is kept while the split fails, and dropped once it succeeds.
    ASSERT_TRUE (edits().runEffects (0, { -1, -1, true, false }).file.existsAsFile());
    const auto copy = cache.file;
    workers.cancel = "split";
    ASSERT_TRUE (temp.file ("Track1_start.wav").replaceWithText ("the user's"));
    const auto cancelled = edits().split (0, 0.5);
    EXPECT_EQ (cancelled.result, Result::failed);
    EXPECT_EQ (cancelled.secondPartRow, -1);
    EXPECT_EQ (contentOf (track), before);
    EXPECT_EQ (names(), juce::StringArray ({ "Track1", "Gone" }));
    EXPECT_EQ (temp.file ("Track1_start.wav").loadFileAsString(), "the user's");
    EXPECT_FALSE (temp.file ("Track1(2).wav").exists());
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), 2) << "what the split wrote is gone";
    EXPECT_TRUE (copy.existsAsFile());

    workers.cancel = {};
    EXPECT_EQ (edits().split (0, 0.5).result, Result::split);
    EXPECT_FALSE (copy.exists());
}

//==============================================================================
TEST_F (TrackEditsTest, EffectsRunCopiesThenCorrectsTheSpeedThenFilters)
{
    // 22050 frames played 27/20 times as long; the filter run keeps the length it is given.
    const int correctedFrames = (int) std::lround (22050 / SpeedCorrection::ratio45to33);
    const struct
    {
        const char* what;
        TrackEffects effects;
        const char* cancel;
        juce::StringArray ran;
        bool exists;
        float peak; // below 0: not looked at
        int frames;
    } cases[] = {
        { "normaliser", { -1, -1, true, false }, "", { "copy", "filter" }, true, 0.8f, 22050 },
        { "denoiser and declicker", { 30, 40, false, false }, "", { "copy", "filter" }, true, -1.0f, 22050 },
        { "speed correction alone runs no filter",
          { -1, -1, false, true },
          "",
          { "copy", "speed" },
          true,
          0.3f,
          correctedFrames },
        { "speed correction, then the normaliser",
          { -1, -1, true, true },
          "",
          { "copy", "speed", "filter" },
          true,
          0.8f,
          correctedFrames },
        { "cancelled filter run", { -1, -1, true, false }, "filter", { "copy", "filter" }, false, 0.0f, 0 },
        { "cancelled speed correction", { -1, -1, true, true }, "speed", { "copy", "speed" }, false, 0.0f, 0 },
    };

    const auto track = addTone ("Track1.wav", 0.3f);
    const auto before = contentOf (track);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        workers.ran.clear();
        workers.cancel = c.cancel;

        const auto outcome = edits().runEffects (0, c.effects);
        EXPECT_EQ (workers.ran, c.ran);
        EXPECT_EQ (outcome.file, cache.file);
        EXPECT_EQ (outcome.file.existsAsFile(), c.exists);
        EXPECT_TRUE (outcome.file.getFileName().endsWith ("1.wav")) << outcome.file.getFileName();
        EXPECT_EQ (outcome.file.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
        if (c.exists)
        {
            if (c.peak >= 0.0f)
                EXPECT_NEAR (peakOf (outcome.file), c.peak, 0.01f);
            EXPECT_EQ (readAudio (outcome.file).getNumSamples(), c.frames);
        }
        EXPECT_EQ (contentOf (track), before) << "the track itself is left alone";
    }

    // No effect: the track's own file, and no worker runs.
    workers.ran.clear();
    EXPECT_EQ (edits().runEffects (0, {}).file, track);
    EXPECT_TRUE (workers.ran.isEmpty());
    EXPECT_EQ (edits().runEffects (5, { -1, -1, true, false }).file, juce::File()) << "no track at that row";
}

TEST_F (TrackEditsTest, TheCacheHandsOutTheCopyAgainUntilTheRowTheEffectsOrTheFileChange)
{
    const auto track = addTone ("Track1.wav");
    addTone ("Track2.wav");
    const TrackEffects normalize { -1, -1, true, false };

    const auto copy = edits().runEffects (0, normalize).file;
    ASSERT_TRUE (copy.existsAsFile());
    workers.ran.clear();
    EXPECT_EQ (edits().runEffects (0, normalize).file, copy);
    EXPECT_TRUE (workers.ran.isEmpty()) << "equal effects run no worker";

    // Other effects, another row, a changed file: a new copy each time, and the old one goes.
    const auto other = edits().runEffects (0, { 30, -1, true, false }).file;
    EXPECT_NE (other, copy);
    EXPECT_FALSE (copy.exists());
    const auto secondRow = edits().runEffects (1, { 30, -1, true, false }).file;
    EXPECT_FALSE (other.exists());
    EXPECT_TRUE (secondRow.getFileName().endsWith ("2.wav"));

    edits().runEffects (0, normalize);
    ASSERT_TRUE (writeWav (track, makeTone (2, 30000, 440.0, 44100.0, 0.2f), 44100.0));
    workers.ran.clear();
    const auto fresh = edits().runEffects (0, normalize).file;
    EXPECT_EQ (workers.ran, juce::StringArray ({ "copy", "filter" })) << "a changed file misses";
    EXPECT_EQ (readAudio (fresh).getNumSamples(), 30000) << "the copy is made again from the new file";

    // A copy that the user deleted is made again; a dropped cache deletes its copy.
    fresh.deleteFile();
    workers.ran.clear();
    EXPECT_TRUE (edits().runEffects (0, normalize).file.existsAsFile());
    EXPECT_FALSE (workers.ran.isEmpty());
    const auto last = cache.file;
    cache.drop();
    EXPECT_FALSE (last.exists());
}

TEST_F (TrackEditsTest, ANonWavTrackIsDecodedWhereTheUserSaysAndTheWavTakesItsPlaceInTheList)
{
    addTone ("Before.wav");
    const auto flac = addFlac ("Song.flac");
    addTone ("After.wav");
    model.setOutputFormat (OutputFormat::oggVorbis);
    const SettingsFileWatch settingsFile (model);
    const TrackEffects normalize { -1, -1, true, false };

    // Cancelling the chooser: nothing decoded, nothing listed, the output format as it was.
    prompts.answerFile ({});
    auto outcome = edits().runEffects (1, normalize);
    EXPECT_FALSE (outcome.file.existsAsFile());
    EXPECT_FALSE (outcome.decoded.happened());
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].kind, "save");
    EXPECT_EQ (prompts.records[0].title, "Save elsewhere");
    EXPECT_EQ (prompts.records[0].start, temp.file ("Song.wav"));
    EXPECT_EQ (names(), juce::StringArray ({ "Before", "Song", "After" }));
    EXPECT_EQ (model.getOutputFormat(), OutputFormat::oggVorbis);
    EXPECT_FALSE (workers.ran.contains ("decode"));

    // Decoded: the WAV stands in the track's row, the user's file stays, the copy is normalised.
    const auto wav = temp.file ("Decoded.wav");
    prompts.answerFile (wav);
    outcome = edits().runEffects (1, normalize);
    EXPECT_EQ (outcome.decoded.oldPath, flac.getFullPathName());
    EXPECT_EQ (outcome.decoded.newPath, wav.getFullPathName());
    EXPECT_EQ (names(), juce::StringArray ({ "Before", "Decoded", "After" }));
    EXPECT_EQ (model.getTrackFormat (1), OutputFormat::wav);
    EXPECT_TRUE (model.isTrackCreatedByProgram (1));
    EXPECT_TRUE (flac.existsAsFile());
    EXPECT_EQ (readAudio (wav).getNumSamples(), 22050);
    const auto tempFiles = model.getTempFiles();
    EXPECT_NE (std::find (tempFiles.begin(), tempFiles.end(), wav.getFullPathName()), tempFiles.end());
    EXPECT_NEAR (peakOf (outcome.file), 0.8f, 0.01f);
    EXPECT_EQ (model.getOutputFormat(), OutputFormat::oggVorbis);
    EXPECT_TRUE (settingsFile.untouched()) << "a decode changes no setting";

    // The same row and effects again: the cached copy, no new question.
    EXPECT_EQ (edits().runEffects (1, normalize).file, outcome.file);
    EXPECT_EQ (prompts.records.size(), 2u);

    // A WAV chosen over a listed track or a file of the user's: neither is written over, the decode takes the
    // first free name beside it. The proposal is a free name too.
    const auto before = contentOf (temp.file ("Before.wav"));
    const auto second = addFlac ("Other.flac");
    ASSERT_TRUE (temp.file ("Other.wav").replaceWithText ("the user's own Other.wav"));
    prompts.answerFile (temp.file ("Before.wav"));
    outcome = edits().runEffects (3, normalize);
    EXPECT_EQ (prompts.records.back().start, temp.file ("Other(2).wav"));
    EXPECT_TRUE (outcome.decoded.happened());
    EXPECT_EQ (outcome.decoded.newPath, temp.file ("Before(2).wav").getFullPathName());
    EXPECT_EQ (names(), juce::StringArray ({ "Before", "Decoded", "After", "Before(2)" }));
    EXPECT_EQ (contentOf (temp.file ("Before.wav")), before);
    EXPECT_EQ (temp.file ("Other.wav").loadFileAsString(), "the user's own Other.wav");
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_TRUE (outcome.file.getFileName().endsWith ("4.wav")) << "named after the track's row";

    // A decode that fails leaves the track listed as it was and nothing to play.
    const auto broken = temp.file ("Broken.flac");
    ASSERT_TRUE (broken.replaceWithText ("not a flac file"));
    model.addTrack (broken.getFullPathName(), OutputFormat::flac);
    prompts.answerFile (temp.file ("Broken.wav")).answer (0);
    outcome = edits().runEffects (4, normalize);
    EXPECT_EQ (prompts.records.back().text,
               textWithReason ("Error while opening input file", CheckedAudioInput::getLastFailureReason (broken)));
    EXPECT_FALSE (outcome.decoded.happened());
    EXPECT_FALSE (outcome.file.existsAsFile());
    EXPECT_EQ (model.getTrackPath (4), broken.getFullPathName());
}

//==============================================================================
TEST_F (TrackEditsTest, ApplyWritesTheProcessedSoundOverEachSelectedTrackOnce)
{
    const auto a = addTone ("A.wav"), b = addTone ("B.wav"), c = addTone ("C.wav");
    const TrackEffects normalize { -1, -1, true, false };

    auto outcome = edits().apply (rowSet ({ 0, 2 }), normalize);
    EXPECT_EQ (outcome.tracksWritten, 2);
    EXPECT_NEAR (peakOf (a), 0.8f, 0.01f);
    EXPECT_NEAR (peakOf (b), 0.3f, 0.01f);
    EXPECT_NEAR (peakOf (c), 0.8f, 0.01f);
    EXPECT_EQ (cache.file, juce::File()) << "the cache is dropped";
    EXPECT_EQ (names(), juce::StringArray ({ "A", "B", "C" }));

    // Without an effect nothing is written.
    const auto before = contentOf (b);
    workers.ran.clear();
    EXPECT_EQ (edits().apply (rowSet ({ 1 }), {}).tracksWritten, 0);
    EXPECT_EQ (contentOf (b), before);
    EXPECT_TRUE (workers.ran.isEmpty());

    // After a Preview of the one selected row, Apply copies that copy over the track without filtering again.
    const auto preview = readAudio (edits().runEffects (1, normalize).file);
    workers.ran.clear();
    EXPECT_EQ (edits().apply (rowSet ({ 1 }), normalize).tracksWritten, 1);
    EXPECT_EQ (workers.ran, juce::StringArray ("copy"));
    const auto applied = readAudio (b);
    ASSERT_EQ (applied.getNumSamples(), preview.getNumSamples());
    for (int i = 0; i < applied.getNumSamples(); i += 97)
        ASSERT_EQ (applied.getSample (0, i), preview.getSample (0, i));

    // The cached row is not the selected one: the selected track is processed itself.
    ASSERT_TRUE (writeWav (a, makeTone (2, 22050, 440.0, 44100.0, 0.3f), 44100.0));
    edits().runEffects (2, normalize);
    workers.ran.clear();
    EXPECT_EQ (edits().apply (rowSet ({ 0 }), normalize).tracksWritten, 1);
    EXPECT_EQ (workers.ran, juce::StringArray ({ "copy", "filter", "move" })) << "the move runs in its window";
    EXPECT_NEAR (peakOf (a), 0.8f, 0.01f);

    // A cancelled run leaves its track as it was.
    const auto cBefore = contentOf (c);
    workers.cancel = "filter";
    EXPECT_EQ (edits().apply (rowSet ({ 2 }), normalize).tracksWritten, 0);
    EXPECT_EQ (contentOf (c), cBefore);
}

TEST_F (TrackEditsTest, ApplyDecodesASelectedNonWavTrackAndWritesItsWav)
{
    const auto flac = addFlac ("Song.flac");
    const auto wavTrack = addTone ("Other.wav");
    const auto flacData = contentOf (flac);
    const auto wav = temp.file ("Song.wav");
    prompts.answerFile (wav);

    const auto outcome = edits().apply (rowSet ({ 0, 1 }), { -1, -1, true, false });

    EXPECT_EQ (outcome.tracksWritten, 2);
    ASSERT_EQ (outcome.decoded.size(), 1u);
    EXPECT_EQ (outcome.decoded[0].newPath, wav.getFullPathName());
    EXPECT_EQ (names(), juce::StringArray ({ "Song", "Other" }));
    EXPECT_EQ (model.getTrackPath (0), wav.getFullPathName());
    EXPECT_NEAR (peakOf (wav), 0.8f, 0.01f);
    EXPECT_NEAR (peakOf (wavTrack), 0.8f, 0.01f);
    EXPECT_EQ (contentOf (flac), flacData);
}

TEST_F (TrackEditsTest, ApplyThatCannotWriteATrackSaysWhyAndLeavesEveryTrackAsItWas)
{
    // Tracks of 22050 and 44100 frames: a size limit between the two lets the first be processed, not the second.
    const TrackEffects normalize { -1, -1, true, false };
    const juce::int64 betweenTheTwo = 150 * 1000;

    const struct
    {
        const char* what;
        std::vector<int> rows;
        bool previewFirst; // the one selected row is in the cache
        juce::int64 sizeLimit; // 0: none
        const char* cancel;
        bool largeGone; // its file deleted behind the list's back
        juce::StringArray ran;
        juce::String cause;
    } cases[] = {
        { "the cached copy cannot be written over the track",
          { 0 },
          true,
          1000,
          "",
          false,
          { "copy" },
          fileErrorText (EFBIG) },
        { "the second of two tracks cannot be copied",
          { 0, 1 },
          false,
          betweenTheTwo,
          "",
          false,
          { "copy", "filter", "move", "copy" },
          fileErrorText (EFBIG) },
        { "the second track's file is gone",
          { 0, 1 },
          false,
          0,
          "",
          true,
          { "copy", "filter", "move" },
          fileErrorText (ENOENT) },
        { "the move of the processed sound is cancelled",
          { 0, 1 },
          false,
          0,
          "move",
          false,
          { "copy", "filter", "move" },
          "cancelled" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        model.clearTracks();
        temp.folder.deleteRecursively();
        ASSERT_TRUE (temp.folder.createDirectory());
        const auto small = addTone ("Small.wav", 0.3f, 22050);
        const auto large = addTone ("Large.wav", 0.3f, 44100);
        ASSERT_LT (small.getSize(), betweenTheTwo);
        ASSERT_GT (large.getSize(), betweenTheTwo);
        const auto smallBefore = contentOf (small), largeBefore = contentOf (large);

        if (c.largeGone)
            ASSERT_TRUE (large.deleteFile());
        if (c.previewFirst)
            ASSERT_TRUE (edits().runEffects (c.rows[0], normalize).file.existsAsFile());

        prompts.records.clear();
        prompts.answer (0);
        workers.ran.clear();
        workers.cancel = c.cancel;

        juce::SparseSet<int> rows;
        for (int row : c.rows)
            rows.addRange ({ row, row + 1 });

        TrackEdits::ApplyOutcome outcome;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.sizeLimit > 0)
                limit = std::make_unique<FileSizeLimit> (c.sizeLimit);
            outcome = edits().apply (rows, normalize);
        }

        EXPECT_FALSE (outcome.complete);
        EXPECT_EQ (outcome.tracksWritten, 0);
        EXPECT_EQ (workers.ran, c.ran) << "a failed cached copy runs no effects again";
        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
        EXPECT_EQ (prompts.records[0].text, moveError + "\n" + c.cause);
        EXPECT_EQ (contentOf (small), smallBefore) << "not even the track that could be processed is changed";
        if (c.largeGone)
            EXPECT_FALSE (large.exists());
        else
            EXPECT_EQ (contentOf (large), largeBefore);
        EXPECT_EQ (names(), juce::StringArray ({ "Small", "Large" }));
        EXPECT_EQ (stagingLeft(), juce::StringArray());
        EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), c.largeGone ? 1 : 2);
        EXPECT_EQ (cache.file, juce::File()) << "the cache is dropped";
    }

    // Without a limit the same Apply writes both tracks.
    workers.cancel = {};
    const auto outcome = edits().apply (rowSet ({ 0, 1 }), normalize);
    EXPECT_TRUE (outcome.complete);
    EXPECT_EQ (outcome.tracksWritten, 2);
    EXPECT_NEAR (peakOf (temp.file ("Large.wav")), 0.8f, 0.01f);
}

TEST_F (TrackEditsTest, NamesOfUpTo255BytesSplitApplyAndRenameAndLeaveNoStagingFile)
{
    const auto japan = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac")),
                                                     41); // 246 bytes
    const auto sun = juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5")); // 3 bytes

    const struct
    {
        const char* what;
        juce::String stem; // + ".wav"
        int bytes;
        juce::String secondPartStem; // + "(2).wav", cut to 255 bytes at a whole character
    } cases[] = {
        { "ASCII", juce::String::repeatedString ("a", 251), 255, juce::String::repeatedString ("a", 248) },
        { "multi-byte, 253 bytes", japan + sun, 253, japan },
        { "multi-byte, 254 bytes", japan + sun + "x", 254, japan },
        { "multi-byte, 255 bytes", japan + sun + "xy", 255, japan },
    };

    const TrackEffects normalize { -1, -1, true, false };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        model.clearTracks();
        temp.folder.deleteRecursively();
        ASSERT_TRUE (temp.folder.createDirectory());
        const auto name = c.stem + ".wav";
        ASSERT_EQ ((int) name.getNumBytesAsUTF8(), c.bytes);

        // Split: the second part takes the bracketed free name, cut to fit.
        const auto track = addTone (name, 0.3f, 22050);
        ASSERT_TRUE (track.existsAsFile());
        const auto split = edits().split (0, 0.25);
        ASSERT_EQ (split.result, Result::split);
        ASSERT_EQ (split.secondPartRow, 1);
        const auto second = juce::File (model.getTrackPath (1));
        EXPECT_EQ (second.getFileName(), c.secondPartStem + "(2).wav");
        EXPECT_LE ((int) second.getFileName().getNumBytesAsUTF8(), maxFileNameBytes);
        EXPECT_TRUE (second.existsAsFile());
        EXPECT_EQ (readAudio (track).getNumSamples(), 11025);
        EXPECT_EQ (stagingLeft(), juce::StringArray());

        // Apply over it: a failed move, then a successful one.
        prompts.answer (0);
        workers.cancel = "move";
        EXPECT_FALSE (edits().apply (rowSet ({ 0 }), normalize).complete);
        EXPECT_EQ (stagingLeft(), juce::StringArray());
        EXPECT_NEAR (peakOf (track), 0.3f, 0.01f);
        workers.cancel = {};
        EXPECT_EQ (edits().apply (rowSet ({ 0 }), normalize).tracksWritten, 1);
        EXPECT_NEAR (peakOf (track), 0.8f, 0.01f);
        EXPECT_EQ (stagingLeft(), juce::StringArray());

        // A track renamed to the name, and to one that is too long: the error box says why.
        model.clearTracks();
        ASSERT_TRUE (track.deleteFile());
        const auto other = addTone ("Other.wav");
        TrackListEdits listEdits (model, prompts, workers);
        listEdits.renameTrack (0, c.stem);
        EXPECT_EQ (model.getTrackPath (0), track.getFullPathName());
        EXPECT_TRUE (track.existsAsFile());
        EXPECT_FALSE (other.exists());
        EXPECT_EQ (stagingLeft(), juce::StringArray());

        prompts.records.clear();
        prompts.answer (0);
        listEdits.renameTrack (0, c.stem + juce::String::repeatedString ("z", maxFileNameBytes + 1 - c.bytes));
        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].text,
                   "An error occured when trying to rename the track\n" + fileErrorText (ENAMETOOLONG));
        EXPECT_EQ (model.getTrackPath (0), track.getFullPathName());
        EXPECT_TRUE (track.existsAsFile());
        EXPECT_EQ (stagingLeft(), juce::StringArray());
    }
}

//==============================================================================
// A worker that cannot write its result (a file-size limit below it) says so with the cause, and the tracks stay
// as they were.
TEST_F (TrackEditsTest, SplitMergeAndSpeedCorrectionThatCannotWriteSayWhyAndKeepTheTracks)
{
    const auto one = addRamp ("One.wav"), two = addRamp ("Two.wav");
    const auto oneBefore = contentOf (one), twoBefore = contentOf (two);

    const struct
    {
        const char* what;
        std::function<void()> run;
        juce::int64 sizeLimit; // room for the working copy of the track, not for the result
        juce::File shownTrack;
    } cases[] = {
        { "split", [&] { EXPECT_EQ (edits().split (0, 1.0).result, Result::failed); }, one.getSize() / 3, one },
        { "merge", [&] { EXPECT_FALSE (TrackListEdits (model, prompts, workers).mergeWithNext (0)); },
          one.getSize() + 1000, one },
        // The speed correction works on the working copy: the preview has nothing to play.
        { "45 -> 33",
          [&]
          {
              TrackEffects speed;
              speed.speed = true;
              EXPECT_FALSE (edits().runEffects (0, speed).file.existsAsFile());
          },
          one.getSize() + 1000, one },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        prompts.answer (0);
        {
            const FileSizeLimit limit (c.sizeLimit);
            c.run();
        }

        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
        EXPECT_EQ (prompts.records[0].text,
                   "Error while writing output file\n" + c.shownTrack.getFullPathName() + "\nfile too large");
        EXPECT_EQ (contentOf (one), oneBefore);
        EXPECT_EQ (contentOf (two), twoBefore);
        EXPECT_EQ (names(), juce::StringArray ({ "One", "Two" }));
        EXPECT_EQ (stagingLeft(), juce::StringArray());
        prompts.records.clear();
        cache.drop();
    }
}
