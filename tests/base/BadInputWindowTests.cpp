// Every engine that reads audio, with its real progress window under the display, given each broken input of the
// corpus: each fails at once with its own error, the message thread never stops answering, no source changes
// and no file that stood at a target becomes a result.
#include "support/TestSupport.h"
#include "support/BadAudioCorpus.h"
#include "platform/lameMp3Frames.h"

#include "app/AppModel.h"
#include "base/CheckedAudioInput.h"
#include "base/ProgressWindowRunner.h"
#include "encoding/FormatConvertor.h"
#include "encoding/Mp3LameConvertor.h"
#include "processing/TrackFilters.h"
#include "processing/SpeedCorrection.h"
#include "processing/TrackFileOps.h"

using namespace testing_support;

namespace
{
    /** Ticks every 10 ms on the message thread and keeps the longest gap between two ticks: how long the window
        stopped answering. */
    struct ResponsivenessProbe : private juce::Timer
    {
        ResponsivenessProbe() { startTimer (10); }
        ~ResponsivenessProbe() override { stopTimer(); }

        juce::uint32 longestGap = 0;

    private:
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounter();

            if (last != 0)
                longestGap = juce::jmax (longestGap, now - last);

            last = now;
        }

        juce::uint32 last = 0;
    };

    /** One engine run on a source; true when it reported success. */
    struct Engine
    {
        const char* name;
        const char* target; // the file it would write, made stale before the run
        std::function<bool (const juce::File& source, const juce::File& target)> run;
        const char* message = nullptr; // the error box it shows, if any
    };
}

TEST (BadInputWindows, EveryEngineRefusesEveryBrokenInputAtOnce)
{
    removeSettingsAndSavedList();
    TempFolder temp;
    const auto corpus = makeBadAudioCorpus (temp.folder);
    const auto good = makeGoodWav (temp.file ("good.wav"));
    AppModel model;
    model.setLameFile (lame_testing::binaryBeside ("lame_enc.so"));

    FormatConvertor aiff (OutputFormat::aiff), flac (OutputFormat::flac), ogg (OutputFormat::oggVorbis),
        wav (OutputFormat::wav);
    Mp3LameConvertor lame;
    const auto settings = model.getConversionSettings();
    const auto convertWith = [&settings] (Convertor& convertor)
    {
        return [&settings, &convertor] (const juce::File& source, const juce::File& target) {
            return convertor.convert (source.getFullPathName(), target.getFullPathName(), settings,
                                      progressWindowRunner());
        };
    };

    const Engine engines[] = {
        { "AIFF converter", "out.aiff", convertWith (aiff) },
        { "FLAC converter", "out.flac", convertWith (flac) },
        { "Ogg Vorbis converter", "out.ogg", convertWith (ogg) },
        { "MP3 converter", "out.mp3", convertWith (lame) },
        { "filter run", "filtered.wav",
          [] (const juce::File& source, const juce::File& target)
          {
              TrackFilters filters;
              return filters.applyFilters (source, target, 10, 10, true);
          },
          "Error while opening input file" },
        { "split", "part_start.wav",
          [&temp] (const juce::File& source, const juce::File& target)
          { return TrackFileOps (source).split (0.01, target, temp.file ("part_end.wav")); } },
        { "merge", "merged.wav",
          [&good] (const juce::File& source, const juce::File& target)
          { return TrackFileOps (source).merge (good, target); } },
        { "merge as second track", "merged.wav",
          [&good] (const juce::File& source, const juce::File& target)
          { return TrackFileOps (good).merge (source, target); } },
        { "speed correction", "",
          [] (const juce::File& source, const juce::File&)
          {
              auto track = source;
              return SpeedCorrection().resampleTrack (&track, SpeedCorrection::ratio45to33);
          } },
    };

    ResponsivenessProbe probe;

    for (const auto& engine : engines)
    {
        for (const auto& bad : corpus)
        {
            // Only the Ogg case goes through the local WAV decoder: the other names end in .wav.
            SCOPED_TRACE (juce::String (engine.name) + ": " + bad.name);
            const auto before = contentOf (bad.file);
            const auto target = juce::String (engine.target).isEmpty() ? juce::File() : temp.file (engine.target);

            if (target != juce::File())
                ASSERT_TRUE (target.replaceWithText ("stale"));

            ScriptedPrompts prompts;

            if (engine.message != nullptr)
                prompts.answer (0);

            const auto started = juce::Time::getMillisecondCounter();
            EXPECT_FALSE (engine.run (bad.file, target));
            EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);

            EXPECT_TRUE (contentOf (bad.file) == before);

            if (target != juce::File())
                EXPECT_TRUE (! target.exists() || target.loadFileAsString() == "stale") << "no old file is a result";

            if (engine.message != nullptr)
            {
                // The specified text, and below it the opener's reason.
                ASSERT_EQ (prompts.records.size(), 1u);
                const auto reason = CheckedAudioInput::getLastFailureReason (bad.file);
                EXPECT_TRUE (reason.isNotEmpty());
                EXPECT_EQ (prompts.records[0].text, juce::String (engine.message) + "\n" + reason);
            }

            EXPECT_FALSE (temp.file ("part_end.wav").exists());
        }
    }

    // The local WAV decoder, given the cut Ogg file.
    for (const auto& bad : corpus)
    {
        if (! bad.file.hasFileExtension ("ogg"))
            continue;

        const auto target = temp.file ("decoded.wav");
        ASSERT_TRUE (target.replaceWithText ("stale"));
        const auto started = juce::Time::getMillisecondCounter();
        EXPECT_FALSE (
            wav.convert (bad.file.getFullPathName(), target.getFullPathName(), settings, progressWindowRunner()));
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        EXPECT_EQ (target.loadFileAsString(), "stale");
    }

    // Import lists every file without opening or testing it: the refusal comes where it is first used.
    for (const auto& bad : corpus)
    {
        SCOPED_TRACE (juce::String ("import: ") + bad.name);
        ScriptedPrompts prompts; // no dialog
        model.importAudioFile (bad.file.getFullPathName());
        EXPECT_TRUE (model.containsTrack (bad.file.getFullPathName()));
    }

    pump (50);
    EXPECT_LT (probe.longestGap, 500u) << "the message thread stopped answering";
}
