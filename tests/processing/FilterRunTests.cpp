#include "support/TestSupport.h"
#include "support/BadAudioCorpus.h"

#include <cmath>

#include "base/CheckedAudioInput.h"
#include "base/Prompts.h"
#include "processing/TrackFilters.h"
#include "processing/DeclickerState.h"
#include "processing/DenoiserState.h"
#include "processing/FilterRun.h"

using namespace testing_support;

namespace
{
    // One step of 16-bit audio at a full scale of 32767, the unit in which the tolerances below
    // are counted.
    const double step16 = 1.0 / 32767.0;

    // Gives each channel its own pitch, 330 Hz, 440 Hz, 550 Hz and so on, so that swapped or mixed
    // channels fail a sample comparison.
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
        // JUCE opens an existing file for appending, so the old one has to go first.
        file.deleteFile();
        auto out = file.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (out.get(), rate, (unsigned int) samples.getNumChannels(), bits, metadata, 0));

        // A writer that could not be created has not taken the stream, so out must still own it
        // here. It is released only after this check, when the writer will delete it.
        if (writer == nullptr)
            return false;

        out.release();
        return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    }

    // The default of -1 frames marks a file that could not be opened, which keeps it apart from a
    // valid file with 0 frames.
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

    // Reads the file twice from frame 0: as floats for level checks and as raw words for bit
    // checks. In the raw pass integer samples sit at the top of each 32-bit word, while a float
    // file yields the bits of its floats.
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
        // The extra word gives every channel a non-null pointer even when the file holds no
        // frames.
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
        // The default of -1 lets a run go to its end.
        explicit RecordingProgress (int stopAfter = -1) : stopAfterChecks (stopAfter) {}

        void setProgress (double fraction) override { fractions.push_back (fraction); }
        void setStatus (const juce::String& text) override { statuses.add (text); }
        // With a limit of 3 the first three calls answer false and the fourth, which brings checks
        // to 4, answers true. A negative limit ends the expression before the count.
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

        EXPECT_EQ (output.frames, 1000) << "the input's length";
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
            for (int t = 0; t < 1000; ++t)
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

TEST (FilterRun, TheOutputHasTheInputsLength)
{
    TempFolder temp;
    ScriptedPrompts prompts;

    for (const int frames : { 1000, 200, 1, 256, 512, FilterRun::chunkFrames + 3 })
    {
        SCOPED_TRACE (frames);
        const auto in = temp.file ("in.wav"), out = temp.file ("out.wav");
        ASSERT_TRUE (writeWav (in, channelTones (2, frames, 0.5f), 44100.0));
        EXPECT_TRUE (runFilters (in, out, 20, 50, true));
        EXPECT_EQ (readWav (out).frames, frames);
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
    // The magnitude is taken over both channels, so 0.8 is the peak of the louder one; input
    // peaking at 0.5 is raised to it.
    EXPECT_NEAR (output.samples.getMagnitude (0, output.samples.getNumSamples()), 0.8, 1.5 * step16);

    // The peak has to be known before filtering starts, hence this order of the two status texts.
    EXPECT_EQ (progress.statuses, juce::StringArray ({ "Normalizing...", "Applying filters..." }));
    ASSERT_FALSE (progress.fractions.empty());
    EXPECT_EQ (progress.fractions.front(), 0.0);
    EXPECT_EQ (progress.fractions.back(), 1.0);

    for (auto fraction : progress.fractions)
        ASSERT_TRUE (fraction >= 0.0 && fraction <= 1.0) << fraction;

    // A silent file stays silent.
    juce::AudioBuffer<float> silence (2, 4096);
    // A new AudioBuffer is not zeroed, so it must be cleared. The peak of this input is 0, which
    // normalising must survive without dividing by it; the output has to be exactly zero.
    silence.clear();
    ASSERT_TRUE (writeWav (in, silence, 44100.0));
    ASSERT_TRUE (runFilters (in, out, 30, 30, true));
    const auto silent = readWav (out);
    EXPECT_EQ (silent.frames, 4096);
    EXPECT_EQ (silent.samples.getMagnitude (0, 4096), 0.0f);
}

TEST (FilterRun, WithNothingToRemoveEveryFilterKeepsTheScaledInputInPlace)
{
    struct Case
    {
        int denoise, declick;
        bool normalize;
    };

    // A click-free file of tones that start at full swing: the declicker finds no click, the denoiser at 0 gates
    // nothing. Every output sample is its input sample x 0.8, from the first to the last (which ends inside a
    // block), at every rate and width.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int bits : { 16, 24 })
        {
            TempFolder temp;
            ScriptedPrompts prompts;
            const auto in = temp.file ("in.wav"), out = temp.file ("out.wav");
            const int frames = 256 * 40 + 77;
            ASSERT_TRUE (writeWav (in, channelTones (2, frames, 0.5f), rate, bits));
            const auto input = readWav (in);
            const auto peak = input.samples.getMagnitude (0, frames);

            for (auto c : { Case { -1, -1, true }, Case { -1, 50, false }, Case { -1, 100, false },
                            Case { 0, -1, false }, Case { 0, 50, true } })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz " + juce::String (bits) + "-bit, denoise "
                              + juce::String (c.denoise) + ", declick " + juce::String (c.declick)
                              + (c.normalize ? ", normalised" : ""));
                ASSERT_TRUE (runFilters (in, out, c.denoise, c.declick, c.normalize));
                const auto output = readWav (out);
                ASSERT_EQ (output.frames, frames);
                ASSERT_EQ (output.rate, rate);
                ASSERT_EQ (output.bits, bits);
                const double gain = 0.8 / (c.normalize ? peak : 1.0);
                // The loader keeps 16 bits: a wider source loses up to a step more, which the gain scales.
                const double tolerance = (bits > 16 ? 3.0 : 2.0) * step16;

                for (int ch = 0; ch < 2; ++ch)
                    for (int t = 0; t < frames; ++t)
                        ASSERT_NEAR (output.samples.getSample (ch, t), gain * input.samples.getSample (ch, t),
                                     tolerance)
                            << "channel " << ch << " frame " << t;
            }
        }
    }
}

TEST (FilterRun, ChannelsFilteredInParallelGiveWhatEachGivesAlone)
{
    // Left: a tone with clicks; right: noise. Each channel of the stereo run must be what a mono run of that
    // channel gives, sample for sample.
    const int frames = FilterRun::chunkFrames * 3 + 1000;
    juce::AudioBuffer<float> stereo (2, frames);
    juce::Random random (3);

    for (int t = 0; t < frames; ++t)
    {
        stereo.setSample (0, t,
                          0.3f * (float) std::sin (2.0 * M_PI * 440.0 * t / 44100.0) + (t % 5000 == 17 ? 0.5f : 0.0f));
        stereo.setSample (1, t, 0.05f * (random.nextFloat() * 2.0f - 1.0f));
    }

    TempFolder temp;
    ScriptedPrompts prompts;
    ASSERT_TRUE (writeWav (temp.file ("stereo.wav"), stereo, 44100.0));
    ASSERT_TRUE (runFilters (temp.file ("stereo.wav"), temp.file ("stereo-out.wav"), 30, 60, false));
    const auto together = readWav (temp.file ("stereo-out.wav"));

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        juce::AudioBuffer<float> mono (1, frames);
        mono.copyFrom (0, 0, stereo, ch, 0, frames);
        ASSERT_TRUE (writeWav (temp.file ("mono.wav"), mono, 44100.0));
        ASSERT_TRUE (runFilters (temp.file ("mono.wav"), temp.file ("mono-out.wav"), 30, 60, false));
        const auto alone = readWav (temp.file ("mono-out.wav"));
        ASSERT_EQ (alone.frames, frames);

        for (int t = 0; t < frames; ++t)
            ASSERT_EQ (together.words[(size_t) ch][(size_t) t], alone.words[0][(size_t) t]) << "frame " << t;
    }

    EXPECT_NE (together.words[0], together.words[1]);
}

TEST (FilterRun, ChunksDenoisedApartGiveWhatOneDenoiserRunningThroughGives)
{
    // Noise with a tone and clicks over several chunks, run with both filters; the reference feeds one declicker
    // and one denoiser the whole channel, between its reflected ends, block by block.
    const int frames = FilterRun::chunkFrames * 3 + 5000, lead = 1024, delay = 52 + 896;
    std::vector<float> x ((size_t) frames);
    juce::Random random (11);

    for (int t = 0; t < frames; ++t)
        x[(size_t) t] = 0.2f * (float) std::sin (2.0 * M_PI * 700.0 * t / 44100.0) + 0.02f * (random.nextFloat() - 0.5f)
                        + (t % 7001 == 3 ? 0.4f : 0.0f);

    const auto reflected = [&] (juce::int64 t)
    {
        const juce::int64 last = frames - 1;
        return t < 0      ? 2.0f * x[0] - x[(size_t) -t]
               : t > last ? 2.0f * x[(size_t) last] - x[(size_t) (2 * last - t)]
                          : x[(size_t) t];
    };

    DeclickerState declicker;
    declicker.init (44100.0);
    declicker.threshold = 2.0f - 0.6f;
    DenoiserState denoiser;
    denoiser.init (44100.0);
    denoiser.amount = 0.3f;
    std::vector<float> reference;

    for (juce::int64 j = 0; (juce::int64) reference.size() < lead + delay + frames; j += 256)
    {
        float block[256];

        for (int i = 0; i < 256; ++i)
            block[i] = reflected (j + i - lead);

        declicker.process (block);
        denoiser.process (block);
        reference.insert (reference.end(), block, block + 256);
    }

    auto buffer = x;
    juce::MemoryBlock memory;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (memory, false), 44100.0, 1, 16, {}, 0));
    FilterRun work (false, 30, 60, buffer.data(), 1, frames, *writer);
    RecordingProgress progress;
    ASSERT_EQ (work.run (progress), FilterRun::Result::completed);
    writer.reset();

    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (memory, false), true));
    ASSERT_EQ (reader->lengthInSamples, frames);
    std::vector<int> words ((size_t) frames);
    int* channels[] = { words.data(), nullptr };
    reader->read (channels, 1, 0, frames, false);

    for (int t = 0; t < frames; ++t)
        ASSERT_EQ (words[(size_t) t] >> 16, FilterRun::toInt16 (reference[(size_t) (t + lead + delay)] * 0.8f))
            << "frame " << t;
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

        for (int t = 0; t < frames; ++t)
            changed += FilterRun::toInt16 (out.getSample (0, t) * 32768.0f / 32767.0f)
                               != FilterRun::toInt16 (samples[(size_t) t] * 0.8f)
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
    EXPECT_EQ (output.frames, 1000);
    EXPECT_NEAR (output.samples.getMagnitude (0, 1000), 0.8, 0.01);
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
          "Error while opening output file\na folder has that name" },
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
        // The opener's reason for refusing the input, if it did, stands below the text (the output's cause is in
        // the case's message).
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
        ASSERT_TRUE (writeWav (in, channelTones (2, FilterRun::chunkFrames * 6, 0.5f), 44100.0));
        juce::MemoryBlock before;
        in.loadFileAsData (before);

        RecordingProgress progress (3);
        EXPECT_FALSE (runFilters (in, out, 10, 10, true, &progress));
        EXPECT_EQ (progress.checks, 4) << "stopped before the fourth part";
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

    const int frames = FilterRun::chunkFrames * 5;
    std::vector<float> samples ((size_t) frames * 2, 0.25f);
    auto* stream = new FailingStream (10000);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 44100.0, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);

    FilterRun work (false, 10, 10, samples.data(), 2, frames, *writer);
    RecordingProgress progress;
    EXPECT_EQ (work.run (progress), FilterRun::Result::writeFailed);
    // The progress of the start and of the first part, whose write failed, and nothing after it.
    EXPECT_EQ (progress.fractions, (std::vector<double> { 0.0, 0.0 }));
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
