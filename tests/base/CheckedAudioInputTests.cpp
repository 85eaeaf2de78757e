#include "support/TestSupport.h"
#include "support/BadAudioCorpus.h"
#include "base/CheckedAudioInput.h"

#include <map>
#include <unistd.h>

using namespace testing_support;
using Problem = CheckedAudioInput::Problem;

namespace
{
    juce::String nameOf (Problem problem)
    {
        switch (problem)
        {
            case Problem::none:
                return "none";
            case Problem::notFound:
                return "notFound";
            case Problem::notRegularFile:
                return "notRegularFile";
            case Problem::unreadable:
                return "unreadable";
            case Problem::notDecodable:
                return "notDecodable";
            case Problem::badChannelCount:
                return "badChannelCount";
            case Problem::badSampleRate:
                return "badSampleRate";
            case Problem::badSampleFormat:
                return "badSampleFormat";
            case Problem::empty:
                return "empty";
            case Problem::truncated:
                return "truncated";
            case Problem::damaged:
                return "damaged";
            case Problem::unmixableChannels:
                return "unmixableChannels";
        }

        return "?";
    }

    /** Reads every frame of the input in blocks, as the engines do; true when no read failed. */
    bool readToEnd (CheckedAudioInput& input)
    {
        auto& reader = *input.getReader();
        juce::AudioBuffer<float> block ((int) reader.numChannels, 1024);

        for (juce::int64 position = 0; position < reader.lengthInSamples; position += 1024)
            if (! reader.read (&block, 0, 1024, position, true, true) || input.readFailed())
                return false;

        return true;
    }

    bool writeWith (juce::AudioFormat& format, const juce::File& file, int bits)
    {
        auto tone = makeTone (2, 3000, 440.0, 44100.0, 0.25f);
        auto out = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), 44100.0, 2, bits, {}, 0));

        if (writer == nullptr)
            return false;

        out.release();
        return writer->writeFromAudioSampleBuffer (tone, 0, 3000);
    }
} // namespace

TEST (CheckedAudioInputTest, RefusesEveryBrokenInputAtOnceWithItsReason)
{
    TempFolder temp;
    const auto corpus = makeBadAudioCorpus (temp.folder);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Each case's problem, and a word its reason must hold.
    const std::map<juce::String, std::pair<Problem, const char*>> expected {
        { "FIFO", { Problem::notRegularFile, "regular file" } },
        { "folder", { Problem::notRegularFile, "regular file" } },
        { "device", { Problem::notRegularFile, "regular file" } },
        { "missing file", { Problem::notFound, "does not exist" } },
        { "empty file", { Problem::empty, "no audio" } },
        { "header claiming 2 GiB", { Problem::truncated, "cut short" } },
        { "WAV cut in the middle", { Problem::truncated, "cut short" } },
        { "3000-channel header", { Problem::badChannelCount, "3000 channels" } },
        { "1-bit WAV", { Problem::badSampleFormat, "1-bit" } },
        { "12-bit WAV", { Problem::badSampleFormat, "12-bit" } },
        { "float tag on 16-bit data", { Problem::badSampleFormat, "16-bit floats" } },
        { "1000 Hz WAV", { Problem::badSampleRate, "1000 Hz" } },
        { "truncated Ogg", { Problem::truncated, "cut short" } },
        { "truncated FLAC", { Problem::truncated, "announces" } },
    };

    ASSERT_EQ (corpus.size(), expected.size());

    for (const auto& bad : corpus)
    {
        SCOPED_TRACE (bad.name.toStdString());
        const auto before = contentOf (bad.file);

        auto input = CheckedAudioInput::open (bad.file, formats);
        EXPECT_FALSE (input.isOpen());
        EXPECT_EQ (nameOf (input.getProblem()), nameOf (expected.at (bad.name).first));
        EXPECT_EQ (input.getReader(), nullptr);

        // The reason is there for the message, also for whoever knows only the file.
        EXPECT_TRUE (input.getReason().contains (expected.at (bad.name).second)) << input.getReason();
        EXPECT_EQ (CheckedAudioInput::getLastFailureReason (bad.file), input.getReason());

        // One format given: the same answer.
        juce::WavAudioFormat wav;
        juce::OggVorbisAudioFormat ogg;
        juce::FlacAudioFormat flac;
        juce::AudioFormat& only = bad.file.hasFileExtension ("ogg")    ? (juce::AudioFormat&) ogg
                                  : bad.file.hasFileExtension ("flac") ? (juce::AudioFormat&) flac
                                                                       : wav;
        EXPECT_FALSE (CheckedAudioInput::open (bad.file, only).isOpen());
        EXPECT_TRUE (contentOf (bad.file) == before);
    }
}

TEST (CheckedAudioInputTest, OpensEveryFormatAndWidthTheReadersDecode)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;

    ASSERT_TRUE (writeWith (wav, temp.file ("8.wav"), 8));
    ASSERT_TRUE (writeWith (wav, temp.file ("24.wav"), 24));
    ASSERT_TRUE (writeWith (wav, temp.file ("float.wav"), 32));
    ASSERT_TRUE (writeWith (aiff, temp.file ("16.aiff"), 16));
    ASSERT_TRUE (writeWith (flac, temp.file ("16.flac"), 16));
    makeGoodOgg (temp.file ("tone.ogg"));
    // FLAC files as the flac tool writes them, the last frame shorter than the others or not.
    ASSERT_EQ (runCommand ("sox -n -r 44100 -c 2 -b 16 " + temp.file ("sox.flac").getFullPathName().quoted()
                           + " synth 1.3 sine 440"),
               0);
    ASSERT_EQ (runCommand ("sox -n -r 48000 -c 1 -b 24 " + temp.file ("even.flac").getFullPathName().quoted()
                           + " synth 8192s sine 440"),
               0);
    makeGoodWav (temp.file ("good.wav"));
    ::symlink (temp.file ("good.wav").getFullPathName().toRawUTF8(),
               temp.file ("link.wav").getFullPathName().toRawUTF8());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (auto name : { "8.wav", "24.wav", "float.wav", "16.aiff", "16.flac", "sox.flac", "even.flac", "tone.ogg",
                       "good.wav", "link.wav" })
    {
        SCOPED_TRACE (name);
        auto input = CheckedAudioInput::open (temp.file (name), formats);
        ASSERT_TRUE (input.isOpen()) << nameOf (input.getProblem());
        EXPECT_EQ (input.getProblem(), Problem::none);
        EXPECT_TRUE (readToEnd (input));
        EXPECT_FALSE (input.readFailed());
    }
}

TEST (CheckedAudioInputTest, ReadsThatComeUpShortOrASourceThatShrinksAreFailures)
{
    TempFolder temp;
    juce::WavAudioFormat wav;

    // A chunk before the data hides that the header claims 20 frames more than the file holds: the file opens,
    // and the read that reaches the missing frames fails instead of handing out silence.
    {
        auto bytes = makeWavBytes (1, 2, 44100, 16, 4 * 1020, 4 * 1000);
        juce::MemoryOutputStream withList;
        withList.write (bytes.getData(), 36);
        withList.write ("LIST", 4);
        withList.writeInt (200);
        for (int i = 0; i < 200; ++i)
            withList.writeByte (0);
        withList.write (static_cast<const char*> (bytes.getData()) + 36, bytes.getSize() - 36);
        const auto file = temp.file ("short.wav");
        file.replaceWithData (withList.getData(), withList.getDataSize());

        auto input = CheckedAudioInput::open (file, wav);
        ASSERT_TRUE (input.isOpen()) << nameOf (input.getProblem());
        EXPECT_EQ (input.getReader()->lengthInSamples, 1020);
        EXPECT_FALSE (readToEnd (input));
        EXPECT_TRUE (input.readFailed());
    }

    // A file cut while it is being read, also when the reader has been handed over.
    for (const bool handOver : { false, true })
    {
        SCOPED_TRACE (handOver ? "handed over" : "kept");
        const auto file = makeGoodWav (temp.file ("shrinks.wav"), 4000);
        auto input = CheckedAudioInput::open (file, wav);
        ASSERT_TRUE (input.isOpen());
        std::unique_ptr<juce::AudioFormatReader> owner;

        if (handOver)
        {
            owner.reset (input.releaseReader());
            EXPECT_TRUE (input.isOpen());
        }

        EXPECT_FALSE (input.readFailed());
        ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 1000), 0);
        EXPECT_TRUE (input.readFailed());
    }
}
