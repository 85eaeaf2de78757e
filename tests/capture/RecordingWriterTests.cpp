#include "support/TestSupport.h"
#include "StallingStream.h"
#include "capture/RecordingWriter.h"

#include <unistd.h>

using namespace testing_support;

namespace
{
    struct WriterTest : public ::testing::Test
    {
        static juce::String name (const TempFolder& t, const char* file) { return t.file (file).getFullPathName(); }

        /** A name that does not exist and cannot be created: a link into a folder that is not there. */
        static void makeUncreatable (const juce::File& f)
        {
            ASSERT_EQ (symlink ("/nonexistent-sulcora-folder/x", f.getFullPathName().toRawUTF8()), 0);
        }

        /** The 16-bit values of a WAV file, channel by channel. */
        static std::vector<std::vector<int>> readInts (const juce::File& f, double* rate = nullptr)
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (f.createInputStream().release(), true));
            std::vector<std::vector<int>> result;

            if (reader == nullptr)
                return result;

            if (rate != nullptr)
                *rate = reader->sampleRate;

            EXPECT_EQ (reader->bitsPerSample, 16u);
            const int n = (int) reader->lengthInSamples;
            result.assign (reader->numChannels, std::vector<int> ((size_t) n));
            std::vector<int*> dest;

            for (auto& c : result)
                dest.push_back (c.data());

            dest.push_back (nullptr);
            reader->read (dest.data(), (int) reader->numChannels, 0, n, false);

            for (auto& c : result)
                for (auto& v : c)
                    v >>= 16;

            return result;
        }
    };
}

TEST_F (WriterTest, FloatsBecomeRounded16BitValuesLimitedToFullScale)
{
    TempFolder t;
    const float in[] = { 0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, 0.1f, std::nanf ("") };
    const int expected[] = { 0, 16384, -16384, 32767, -32767, 32767, -32767, 3277, 0 };

    RecordingWriter writer (t.folder.getFullPathName(), 1, 44100);
    auto* w = &writer;
    ASSERT_NE (w, nullptr);
    EXPECT_GE (w->getCapacity(), 4 * 44100) << "the FIFO holds four seconds";
    ASSERT_TRUE (w->write (in, in, 9));
    EXPECT_EQ (w->getSamplesQueued(), 9);
    w->waitUntilWritten();
    EXPECT_EQ (w->getSamplesWritten(), 9);
    w->closeFile();

    double rate = 0;
    const auto got = readInts (t.file ("Track1.wav"), &rate);
    ASSERT_EQ (got.size(), 2u);
    EXPECT_EQ (rate, 44100.0);

    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (got[0][(size_t) i], expected[i]) << "input " << in[i];
        EXPECT_EQ (got[1][(size_t) i], expected[i]) << "input " << in[i];
    }
}

TEST_F (WriterTest, BlocksGoToTheFileOfTheNumberTheyWereHandedOverWith)
{
    TempFolder t;
    const float a[] = { 0.25f, 0.25f, 0.25f };
    RecordingWriter writer (t.folder.getFullPathName(), 9, 48000);
    auto* w = &writer;
    ASSERT_TRUE (w->write (a, a, 3));
    EXPECT_EQ (w->addToTrackNumber (1), 10);
    EXPECT_EQ (w->getSamplesQueued(), 0) << "a new number starts a new count";
    ASSERT_TRUE (w->write (a, a, 2));
    ASSERT_TRUE (w->write (a, a, 2));
    w->waitUntilWritten();
    EXPECT_EQ (w->getFileName(), name (t, "Track10.wav"));
    EXPECT_EQ (w->getSamplesWritten(), 4);
    EXPECT_TRUE (w->hasOpenFile());
    w->closeFile();
    EXPECT_FALSE (w->hasOpenFile());
    EXPECT_EQ (w->getFileName(), name (t, "Track10.wav")) << "finishing keeps the remembered name";

    double rate = 0;
    EXPECT_EQ (readInts (t.file ("Track9.wav"), &rate)[0].size(), 3u);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (readInts (t.file ("Track10.wav"))[0].size(), 4u);

    // A block after the file was finished opens a new file: the finished one is never reopened or replaced.
    ASSERT_TRUE (w->write (a, a, 1));
    w->closeFile();
    EXPECT_EQ (readInts (t.file ("Track10.wav"))[0].size(), 4u);
    EXPECT_EQ (readInts (t.file ("Track11.wav"))[0].size(), 1u);
}

TEST_F (WriterTest, NumbersWhoseFilesAreOnDiskAreSkippedAndAnUncreatableNameFallsBack)
{
    TempFolder t;
    juce::AudioBuffer<float> old (2, 10000);
    old.clear();
    ASSERT_TRUE (writeWav (t.file ("Track2.wav"), old, 44100.0));
    ASSERT_TRUE (writeWav (t.file ("Track03.wav"), old, 44100.0));
    makeUncreatable (t.file ("Track4.wav"));

    const float a[] = { 0.5f, -0.5f };
    RecordingWriter writer (t.folder.getFullPathName(), 2, 44100);
    auto* w = &writer;
    ASSERT_TRUE (w->write (a, a, 2));
    w->closeFile();

    // Track2 and Track03 are kept; Track4.wav cannot be created, so number 4 falls back to Track04.wav.
    EXPECT_EQ (w->getFileName(), name (t, "Track04.wav"));
    EXPECT_EQ (readInts (t.file ("Track04.wav"))[0], (std::vector<int> { 16384, -16384 }));
    EXPECT_EQ (readInts (t.file ("Track2.wav"))[0].size(), 10000u);
    EXPECT_EQ (readInts (t.file ("Track03.wav"))[0].size(), 10000u);
}

TEST_F (WriterTest, WhenNoNameCanBeCreatedNothingIsCountedAndTheNextNumberWorks)
{
    TempFolder t;
    makeUncreatable (t.file ("Track1.wav"));
    makeUncreatable (t.file ("Track01.wav"));

    const float a[] = { 0.5f, 0.5f };
    RecordingWriter writer (t.folder.getFullPathName(), 1, 44100);
    auto* w = &writer;
    EXPECT_TRUE (w->write (a, a, 2)) << "handed over; the disk thread finds the failure";
    w->waitUntilWritten();
    EXPECT_EQ (w->getSamplesWritten(), 0) << "only samples that reached a file count";
    EXPECT_FALSE (w->hasOpenFile());

    w->addToTrackNumber (1);
    EXPECT_TRUE (w->write (a, a, 2));
    w->waitUntilWritten();
    EXPECT_EQ (w->getFileName(), name (t, "Track2.wav"));
    EXPECT_EQ (w->getSamplesWritten(), 2);
}

TEST_F (WriterTest, AStalledDiskFillsTheFifoWhichThenRefusesAndKeepsEverythingItTook)
{
    TempFolder t;
    ScopedHungDisk disk; // the disk hangs until its gate opens
    RecordingWriter writer (t.folder.getFullPathName(), 1, 8000);
    auto* w = &writer;
    w->reserve (800);

    std::vector<float> block (800, 0.25f);
    int accepted = 0;

    while (w->write (block.data(), block.data(), 800))
        accepted += 800;

    EXPECT_GE (accepted, 4 * 8000);
    EXPECT_LE (accepted, w->getCapacity());
    disk.release();
    w->closeFile();
    EXPECT_EQ (readInts (t.file ("Track1.wav"))[0].size(), (size_t) accepted);
}

TEST_F (WriterTest, ANumberBelowOneBecomesOneAndAMissingChannelIsRefused)
{
    TempFolder one;
    RecordingWriter writer (one.folder.getFullPathName(), 0, 44100);
    EXPECT_EQ (writer.getTrackNumber(), 1);
    EXPECT_EQ (writer.getDir(), one.folder.getFullPathName());

    const float a[] = { 0.5f, 0.5f, 0.5f };
    ASSERT_TRUE (writer.write (a, a, 3));
    EXPECT_FALSE (writer.write (nullptr, a, 3));
    EXPECT_FALSE (writer.write (a, nullptr, 3));
    EXPECT_EQ (writer.getSamplesQueued(), 3);
    writer.closeFile();
    EXPECT_EQ (readInts (one.file ("Track1.wav"))[0].size(), 3u);
}
