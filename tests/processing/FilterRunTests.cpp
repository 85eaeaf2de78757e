#include "support/TestSupport.h"
#include "support/BadAudioCorpus.h"

#include <cmath>

#include "base/CheckedAudioInput.h"
#include "processing/TrackFilters.h"
#include "processing/FilterRun.h"

using namespace testing_support;

namespace
{
    const double step16 = 1.0 / 32767.0;

    juce::AudioBuffer<float> channelTones (int channels, int frames, float amplitude)
    {
        juce::AudioBuffer<float> buffer (channels, frames);

        for (int c = 0; c < channels; ++c)
            for (int t = 0; t < frames; ++t)
                buffer.setSample (c, t, amplitude * (float) std::sin (2.0 * M_PI * (330.0 + 110.0 * c) * t / 44100.0));

        return buffer;
    }

    bool writeWavWithMetadata (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, int bits,
                               const juce::StringPairArray& metadata)
    {
        file.deleteFile();
        auto out = file.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (out.get(), rate, (unsigned int) samples.getNumChannels(), bits, metadata, 0));

        if (writer == nullptr)
            return false;

        out.release();
        return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }

    struct WavInfo
    {
        int channels = 0, bits = 0;
        bool isFloat = false;
        double rate = 0.0;
        juce::int64 frames = -1;
        juce::StringPairArray metadata;
        juce::AudioBuffer<float> samples;
        std::vector<std::vector<int>> words; // the raw 32-bit words the reader gives
    };

    WavInfo readWav (const juce::File& file)
    {
        WavInfo info;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return info;

        info.channels = (int) reader->numChannels;
        info.bits = (int) reader->bitsPerSample;
        info.isFloat = reader->usesFloatingPointData;
        info.rate = reader->sampleRate;
        info.frames = reader->lengthInSamples;
        info.metadata = reader->metadataValues;
        const int frames = (int) reader->lengthInSamples;
        info.samples.setSize (info.channels, frames);
        reader->read (&info.samples, 0, frames, 0, true, true);
        info.words.assign ((size_t) info.channels, std::vector<int> ((size_t) frames + 1));
        std::vector<int*> pointers;

        for (auto& w : info.words)
            pointers.push_back (w.data());

        reader->read (pointers.data(), info.channels, 0, frames, false);
        return info;
    }

    /** A progress sink that records what it is told and asks to stop after a number of blocks. */
    struct RecordingProgress : WorkProgress
    {
        explicit RecordingProgress (int stopAfter = -1) : stopAfterChecks (stopAfter) {}

        void setProgress (double fraction) override { fractions.push_back (fraction); }
        void setStatus (const juce::String& text) override { statuses.add (text); }
        bool shouldStop() override { return stopAfterChecks >= 0 && ++checks > stopAfterChecks; }

        int stopAfterChecks, checks = 0;
        std::vector<double> fractions;
        juce::StringArray statuses;
    };

    bool runFilters (const juce::File& in, const juce::File& out, int denoise, int declick, bool normalize,
                     WorkProgress* progress = nullptr)
    {
        TrackFilters filters;
        return filters.applyFiltersWithoutWindow (in, out, denoise, declick, normalize, progress);
    }
}

//==============================================================================
TEST (FilterRun, KeepsTheInputFormatWithSixteenBitPrecisionAndGain)
{
    struct Case
    {
        const char* name;
        int channels, bits;
        bool int32ViaSox;
        double rate;
        int expectedBits;
        bool expectFloat;
    };

    const Case cases[] = {
        { "8-bit mono", 1, 8, false, 22050.0, 8, false },
        { "16-bit stereo", 2, 16, false, 44100.0, 16, false },
        { "16-bit mono", 1, 16, false, 44100.0, 16, false },
        { "24-bit stereo", 2, 24, false, 48000.0, 24, false },
        { "32-bit float stereo", 2, 32, false, 44100.0, 32, true },
        { "32-bit integer stereo", 2, 32, true, 44100.0, 32, true },
        { "16-bit three channels", 3, 16, false, 44100.0, 16, false },
    };

    TempFolder temp;
    ScriptedPrompts prompts;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto in = temp.file ("in.wav"), out = temp.file ("out.wav");
        const auto tones = channelTones (c.channels, 1000, 0.6f);
        juce::StringPairArray metadata;
        metadata.set (juce::WavAudioFormat::bwavDescription, "side A");

        if (c.int32ViaSox)
        {
            const auto source = temp.file ("source24.wav");
            ASSERT_TRUE (writeWavWithMetadata (source, tones, c.rate, 24, {}));
            ASSERT_EQ (runCommand ("sox '" + source.getFullPathName() + "' -b 32 -e signed-integer '"
                                   + in.getFullPathName() + "'"),
                       0);
            const auto converted = readWav (in);
            ASSERT_EQ (converted.bits, 32);
            ASSERT_FALSE (converted.isFloat);
        }
        else
        {
            ASSERT_TRUE (writeWavWithMetadata (in, tones, c.rate, c.bits, metadata));
        }

        const auto input = readWav (in);
        ASSERT_TRUE (runFilters (in, out, -1, -1, false));
        const auto output = readWav (out);

        EXPECT_EQ (output.frames, 768) << "whole 256-frame blocks only";
        EXPECT_EQ (output.channels, c.channels);
        EXPECT_EQ (output.bits, c.expectedBits);
        EXPECT_EQ (output.isFloat, c.expectFloat);
        EXPECT_EQ (output.rate, c.rate);

        if (! c.int32ViaSox)
        {
            EXPECT_EQ (output.metadata[juce::WavAudioFormat::bwavDescription], "side A");
        }

        // Loading keeps the top 16 bits (up to one step lost), the output rounds, and the readers scale by 2^-15.
        const double tolerance = c.bits == 8 ? 2.0 / 128.0 : 2.5 * step16;

        for (int ch = 0; ch < c.channels; ++ch)
            for (int t = 0; t < 768; ++t)
            {
                ASSERT_NEAR (output.samples.getSample (ch, t), 0.8 * input.samples.getSample (ch, t), tolerance)
                    << "channel " << ch << " frame " << t;

                if (! output.isFloat && output.bits > 16)
                {
                    ASSERT_EQ (output.words[(size_t) ch][(size_t) t] & 0xffff, 0) << "16-bit precision";
                }

                if (output.isFloat)
                {
                    const double steps = output.samples.getSample (ch, t) * 32767.0;
                    ASSERT_NEAR (steps, std::round (steps), 1.0e-3) << "16-bit precision";
                }
            }
    }

    EXPECT_TRUE (prompts.records.empty());
}

TEST (FilterRun, OutputHoldsWholeBlocksOnly)
{
    TempFolder temp;
    ScriptedPrompts prompts;

    for (auto [frames, expected] : { std::pair<int, int> { 1000, 768 }, { 200, 0 }, { 256, 256 }, { 512, 512 } })
    {
        const auto in = temp.file ("in.wav"), out = temp.file ("out.wav");
        ASSERT_TRUE (writeWav (in, channelTones (2, frames, 0.5f), 44100.0));
        EXPECT_TRUE (runFilters (in, out, 20, 50, true)) << frames;
        EXPECT_EQ (readWav (out).frames, expected) << frames;
    }
}

TEST (FilterRun, NormalisingBringsThePeakToEightTenths)
{
    TempFolder temp;
    ScriptedPrompts prompts;
    const auto in = temp.file ("in.wav"), out = temp.file ("out.wav");

    ASSERT_TRUE (writeWav (in, channelTones (2, 44100, 0.5f), 44100.0));
    RecordingProgress progress;
    ASSERT_TRUE (runFilters (in, out, -1, -1, true, &progress));
    const auto output = readWav (out);
    EXPECT_NEAR (output.samples.getMagnitude (0, output.samples.getNumSamples()), 0.8, 1.5 * step16);

    EXPECT_EQ (progress.statuses, juce::StringArray ({ "Normalizing...", "Applying filters..." }));
    ASSERT_FALSE (progress.fractions.empty());
    EXPECT_EQ (progress.fractions.front(), 0.0);
    EXPECT_EQ (progress.fractions.back(), 1.0);

    for (auto fraction : progress.fractions)
        ASSERT_TRUE (fraction >= 0.0 && fraction <= 1.0) << fraction;

    // A silent file stays silent.
    juce::AudioBuffer<float> silence (2, 4096);
    silence.clear();
    ASSERT_TRUE (writeWav (in, silence, 44100.0));
    ASSERT_TRUE (runFilters (in, out, 30, 30, true));
    const auto silent = readWav (out);
    EXPECT_EQ (silent.frames, 4096);
    EXPECT_EQ (silent.samples.getMagnitude (0, 4096), 0.0f);
}

TEST (FilterRun, EachFilterAloneDelaysTheScaledInput)
{
    struct Case
    {
        int denoise, declick, delay;
    };

    TempFolder temp;
    ScriptedPrompts prompts;
    const auto in = temp.file ("in.wav"), out = temp.file ("out.wav");
    ASSERT_TRUE (writeWav (in, channelTones (2, 256 * 40, 0.5f), 44100.0));
    const auto input = readWav (in);

    for (auto c : { Case { -1, 50, 52 }, Case { 0, -1, 896 }, Case { -1, -1, 0 } })
    {
        ASSERT_TRUE (runFilters (in, out, c.denoise, c.declick, false));
        const auto output = readWav (out);
        ASSERT_EQ (output.frames, 256 * 40);

        for (int ch = 0; ch < 2; ++ch)
        {
            // Before the delay the output is silent (the declicker may hold the onset's raw input in a line).
            for (int t = 0; c.declick == -1 && t < c.delay; ++t)
                ASSERT_NEAR (output.samples.getSample (ch, t), 0.0, step16) << t;

            // The sine's onset may count as a click for the declicker: compare once settled.
            for (int t = c.delay + 1024; t < 256 * 40; ++t)
                ASSERT_NEAR (output.samples.getSample (ch, t), 0.8 * input.samples.getSample (ch, t - c.delay),
                             1.5 * step16)
                    << "delay " << c.delay << " channel " << ch << " frame " << t;
        }
    }
}

TEST (FilterRun, DeclickSettingMapsToThresholdsFromTwoToOne)
{
    // A weak click on a loud sine: left alone at setting 0 (threshold 2.0), drawn over at 100 (threshold 1.0).
    const int frames = 256 * 12;
    std::vector<float> samples ((size_t) frames);

    for (int t = 0; t < frames; ++t)
        samples[(size_t) t] = 0.3f * (float) std::sin (2.0 * M_PI * 440.0 * t / 44100.0);

    samples[256 * 5 + 17] += 0.013f;

    auto run = [&] (int declick)
    {
        auto buffer = samples;
        juce::MemoryBlock memory;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (memory, false), 44100.0, 1, 16, {}, 0));
        FilterRun work (false, -1, declick, buffer.data(), 1, frames, *writer);
        RecordingProgress progress;
        EXPECT_EQ (work.run (progress), FilterRun::Result::completed);
        writer.reset();

        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (memory, false), true));
        juce::AudioBuffer<float> out (1, frames);
        reader->read (&out, 0, frames, 0, true, false);
        int changed = 0;

        for (int t = 768; t < frames; ++t)
            changed += FilterRun::toInt16 (out.getSample (0, t) * 32768.0f / 32767.0f)
                               != FilterRun::toInt16 (samples[(size_t) t - 52] * 0.8f)
                           ? 1
                           : 0;

        return changed;
    };

    EXPECT_EQ (run (0), 0);
    EXPECT_GT (run (100), 1);
}

TEST (FilterRun, SameFileForInputAndOutputIsReplaced)
{
    TempFolder temp;
    ScriptedPrompts prompts;
    const auto file = temp.file ("track.wav");
    ASSERT_TRUE (writeWav (file, channelTones (2, 1000, 0.25f), 44100.0));

    ASSERT_TRUE (runFilters (file, file, -1, -1, true));
    const auto output = readWav (file);
    EXPECT_EQ (output.frames, 768);
    EXPECT_NEAR (output.samples.getMagnitude (0, 768), 0.8, 0.01);
}

TEST (FilterRun, OpenFailuresShowTheirErrorAndWriteNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& in, const juce::File& out)> prepare;
        const char* message;
    };

    const Case cases[] = {
        { "missing input", [] (const juce::File&, const juce::File&) {}, "Error while opening input file" },
        { "not a WAV file", [] (const juce::File& in, const juce::File&) { in.replaceWithText ("RIFF? no"); },
          "Error while opening input file" },
        { "buffer over 4 GB",
          [] (const juce::File& in, const juce::File&)
          {
              // A 16-bit mono header announcing 4 GB of data: 2^31 samples need 8 GB as floats.
              juce::MemoryOutputStream header;
              header.write ("RIFF", 4);
              header.writeInt ((int) 0xfffffff0u);
              header.write ("WAVEfmt ", 8);
              header.writeInt (16);
              header.writeShort (1);
              header.writeShort (1);
              header.writeInt (44100);
              header.writeInt (88200);
              header.writeShort (2);
              header.writeShort (16);
              header.write ("data", 4);
              header.writeInt ((int) 0xffffffd0u);
              header.writeRepeatedByte (0, 4096);
              in.replaceWithData (header.getData(), header.getDataSize());
          },
          "Error while opening input file" },
        { "output cannot be created",
          [] (const juce::File& in, const juce::File& out)
          {
              writeWav (in, channelTones (1, 1000, 0.5f), 44100.0);
              makeUndeletable (out);
          },
          "Error while opening output file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        const auto in = temp.file ("in.wav"), out = temp.file ("out.wav");
        c.prepare (in, out);
        const bool outWasFolder = out.isDirectory();

        ScriptedPrompts prompts;
        prompts.answer (0);
        EXPECT_FALSE (runFilters (in, out, 10, 10, true));
        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
        // The opener's reason for refusing the input, if it did, stands below the text.
        EXPECT_EQ (prompts.records[0].text, textWithReason (c.message, CheckedAudioInput::getLastFailureReason (in)));
        EXPECT_EQ (out.existsAsFile(), false);
        EXPECT_EQ (out.isDirectory(), outWasFolder);
    }
}

TEST (FilterRun, CancelLeavesNoOutputAndKeepsASeparateInput)
{
    TempFolder temp;
    ScriptedPrompts prompts;

    for (bool samePath : { false, true })
    {
        SCOPED_TRACE (samePath ? "same path" : "different paths");
        const auto in = temp.file ("in.wav");
        const auto out = samePath ? in : temp.file ("out.wav");
        ASSERT_TRUE (writeWav (in, channelTones (2, 256 * 20, 0.5f), 44100.0));
        juce::MemoryBlock before;
        in.loadFileAsData (before);

        RecordingProgress progress (3);
        EXPECT_FALSE (runFilters (in, out, 10, 10, true, &progress));
        EXPECT_EQ (progress.checks, 4) << "stopped before the fourth block";
        EXPECT_FALSE (out.exists());

        if (! samePath)
        {
            juce::MemoryBlock after;
            in.loadFileAsData (after);
            EXPECT_EQ (after, before);
        }
    }

    EXPECT_TRUE (prompts.records.empty()) << "a cancel shows no error";
}

TEST (FilterRun, FailedBlockWriteStopsTheRun)
{
    /** A stream that accepts a number of bytes and then fails every write. */
    struct FailingStream : juce::OutputStream
    {
        explicit FailingStream (size_t limitBytes) : limit (limitBytes) {}
        void flush() override {}
        bool setPosition (juce::int64 p) override
        {
            position = p;
            return true;
        }
        juce::int64 getPosition() override { return position; }

        bool write (const void*, size_t bytes) override
        {
            ++writes;

            if ((size_t) position + bytes > limit)
                return false;

            position += (juce::int64) bytes;
            return true;
        }

        size_t limit;
        juce::int64 position = 0;
        int writes = 0;
    };

    const int frames = 256 * 50;
    std::vector<float> samples ((size_t) frames * 2, 0.25f);
    auto* stream = new FailingStream (10000);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 44100.0, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);

    FilterRun work (false, 10, 10, samples.data(), 2, frames, *writer);
    RecordingProgress progress;
    EXPECT_EQ (work.run (progress), FilterRun::Result::writeFailed);
    EXPECT_LT (progress.checks, 50) << "no blocks after the failed one";
}

TEST (FilterRun, EveryBrokenInputShowsTheOpenErrorAtOnce)
{
    TempFolder temp;
    const auto out = temp.file ("out.wav");

    for (const auto& bad : makeBadAudioCorpus (temp.folder))
    {
        SCOPED_TRACE (bad.name);
        const auto before = contentOf (bad.file);
        ASSERT_TRUE (out.replaceWithText ("stale"));
        const auto started = juce::Time::getMillisecondCounter();

        ScriptedPrompts prompts;
        prompts.answer (0);
        EXPECT_FALSE (runFilters (bad.file, out, 10, 10, true));

        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        ASSERT_EQ (prompts.records.size(), 1u);
        const auto reason = CheckedAudioInput::getLastFailureReason (bad.file);
        EXPECT_TRUE (reason.isNotEmpty());
        EXPECT_EQ (prompts.records[0].text, "Error while opening input file\n" + reason);
        EXPECT_TRUE (contentOf (bad.file) == before);
        EXPECT_EQ (out.loadFileAsString(), "stale") << "nothing is written";
    }
}
