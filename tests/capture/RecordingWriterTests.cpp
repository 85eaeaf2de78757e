#include "support/TestSupport.h"
#include "capture/RecordingWriter.h"

using namespace testing_support;

namespace
{
    struct WriterTest : public ::testing::Test
    {
        void TearDown() override { RecordingWriter::deleteInstance(); }

        static juce::String name (const TempFolder& t, const char* file) { return t.file (file).getFullPathName(); }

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
    const float in[] = { 0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, 0.1f };
    const int expected[] = { 0, 16384, -16384, 32767, -32767, 32767, -32767, 3277 };

    auto* w = RecordingWriter::getInstance (t.folder.getFullPathName(), 1, 44100);
    ASSERT_NE (w, nullptr);
    ASSERT_TRUE (w->write (in, in, 8));
    EXPECT_EQ (w->getSamplesWritten(), 8);
    w->closeFile();

    double rate = 0;
    const auto got = readInts (t.file ("Track1.wav"), &rate);
    ASSERT_EQ (got.size(), 2u);
    EXPECT_EQ (rate, 44100.0);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (got[0][(size_t) i], expected[i]) << "input " << in[i];
        EXPECT_EQ (got[1][(size_t) i], expected[i]) << "input " << in[i];
    }
}

TEST_F (WriterTest, NamesFollowTheTrackNumberAndAWriteAfterANewNumberFinishesTheOldFile)
{
    TempFolder t;
    const float a[] = { 0.25f, 0.25f, 0.25f };
    auto* w = RecordingWriter::getInstance (t.folder.getFullPathName(), 9, 48000);
    ASSERT_TRUE (w->write (a, a, 3));
    EXPECT_EQ (w->getFileName(), name (t, "Track9.wav"));
    EXPECT_EQ (w->addToTrackNumber (1), 10);
    ASSERT_TRUE (w->write (a, a, 2));
    EXPECT_EQ (w->getFileName(), name (t, "Track10.wav"));
    EXPECT_EQ (w->getSamplesWritten(), 2);
    w->closeFile();
    EXPECT_EQ (w->getFileName(), name (t, "Track10.wav")) << "finishing keeps the remembered name";

    EXPECT_EQ (readInts (t.file ("Track9.wav"))[0].size(), 3u);
    EXPECT_EQ (readInts (t.file ("Track10.wav"))[0].size(), 2u);
}

TEST_F (WriterTest, ABlockedNameFallsBackToTheLeadingZeroName)
{
    TempFolder t;
    // A non-empty folder of the first name can be neither deleted nor opened, even as root.
    t.file ("Track3.wav").createDirectory();
    t.file ("Track3.wav").getChildFile ("x").create();

    const float a[] = { 0.5f, -0.5f };
    auto* w = RecordingWriter::getInstance (t.folder.getFullPathName(), 3, 44100);
    ASSERT_TRUE (w->write (a, a, 2));
    EXPECT_EQ (w->getFileName(), name (t, "Track03.wav"));
    w->closeFile();
    EXPECT_EQ (readInts (t.file ("Track03.wav"))[0], (std::vector<int> { 16384, -16384 }));
}

TEST_F (WriterTest, WhenNoNameCanBeOpenedNothingIsCountedAndTheNextWriteTriesAgain)
{
    TempFolder t;
    for (auto* n : { "Track1.wav", "Track01.wav" })
    {
        t.file (n).createDirectory();
        t.file (n).getChildFile ("x").create();
    }

    const float a[] = { 0.5f, 0.5f };
    auto* w = RecordingWriter::getInstance (t.folder.getFullPathName(), 1, 44100);
    EXPECT_FALSE (w->write (a, a, 2));
    EXPECT_EQ (w->getSamplesWritten(), 0) << "only samples that reached a file count";
    EXPECT_FALSE (w->hasOpenFile());

    t.file ("Track1.wav").deleteRecursively();
    EXPECT_TRUE (w->write (a, a, 2));
    EXPECT_EQ (w->getFileName(), name (t, "Track1.wav"));
    EXPECT_EQ (w->getSamplesWritten(), 2);
}

TEST_F (WriterTest, ALeftoverFileIsReplacedByOnlyTheNewSamples)
{
    TempFolder t;
    juce::AudioBuffer<float> old (2, 10000);
    old.clear();
    ASSERT_TRUE (writeWav (t.file ("Track2.wav"), old, 44100.0));

    const float a[] = { 0.5f, 0.5f, 0.5f, 0.5f };
    auto* w = RecordingWriter::getInstance (t.folder.getFullPathName(), 2, 44100);
    ASSERT_TRUE (w->write (a, a, 4));
    w->closeFile();
    EXPECT_EQ (readInts (t.file ("Track2.wav"))[0], (std::vector<int> (4, 16384)));
}

TEST_F (WriterTest, InstanceRulesAndAChangeOfFolderFinishesTheOldFile)
{
    EXPECT_EQ (RecordingWriter::getInstance ({}, -1, 0), nullptr) << "no rate, no instance";
    EXPECT_EQ (RecordingWriter::getInstance ({}, -1, 0), nullptr);

    TempFolder one, two;
    auto* w = RecordingWriter::getInstance (one.folder.getFullPathName(), 0, 44100);
    EXPECT_EQ (w->getTrackNumber(), 1) << "a number below 1 becomes 1";
    EXPECT_EQ (RecordingWriter::getInstance ({}, -1, 0), w);
    EXPECT_EQ (RecordingWriter::getInstance (one.folder.getFullPathName(), 7, 8000), w);
    EXPECT_EQ (w->getTrackNumber(), 1) << "the same folder ignores number and rate";

    const float a[] = { 0.5f, 0.5f, 0.5f };
    ASSERT_TRUE (w->write (a, a, 3));
    EXPECT_FALSE (w->write (nullptr, a, 3));
    EXPECT_EQ (w->getSamplesWritten(), 3);

    auto* w2 = RecordingWriter::getInstance (two.folder.getFullPathName(), 4, 22050);
    EXPECT_EQ (w2->getTrackNumber(), 4);
    EXPECT_EQ (w2->getDir(), two.folder.getFullPathName());
    // The old writer is gone and its file complete and readable.
    EXPECT_EQ (readInts (one.file ("Track1.wav"))[0].size(), 3u);
}
