#include "support/TestSupport.h"
#include "base/VerifiedOutput.h"

using namespace testing_support;

namespace
{
    /** Writes a 16-bit stereo WAV file of the given frames through a verified stream; the writer's header is only
        completed when it is closed. Returns whether the writer took every block. */
    bool writeWavThrough (VerifiedOutput& output, int frames)
    {
        auto stream = output.open (4096);

        if (stream == nullptr)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns it now
        // Blocks smaller than the stream's buffer, so that the last bytes wait in the buffer until the close.
        const auto tone = makeTone (2, frames, 440.0, 44100.0);
        bool ok = true;

        for (int start = 0; start < frames; start += 250)
            ok = writer->writeFromAudioSampleBuffer (tone, start, juce::jmin (250, frames - start)) && ok;

        return ok;
    }

    /** The size of the file writeWavThrough makes of that many frames. */
    juce::int64 wavSize (int frames)
    {
        const TempFolder temp;
        VerifiedOutput output (temp.file ("size.wav"));
        return writeWavThrough (output, frames) && output.verify() ? output.getEnd() : -1;
    }
}

//==============================================================================
TEST (VerifiedOutputTest, AWholeFileIsVerifiedAndReplacesAnOldOne)
{
    const TempFolder temp;
    const auto file = temp.file ("out.wav");
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old", 100000)));

    VerifiedOutput output (file);
    ASSERT_TRUE (writeWavThrough (output, 10000));

    EXPECT_TRUE (output.isClosed());
    EXPECT_TRUE (output.verifyOrDelete());
    EXPECT_GT (output.getEnd(), (juce::int64) 10000 * 4);
    EXPECT_EQ (file.getSize(), output.getEnd()); // written afresh, not appended to the old bytes
    EXPECT_EQ (readAudio (file).getNumSamples(), 10000);
}

TEST (VerifiedOutputTest, ShortWritesUnderAFileSizeLimitFailAndTheFileIsDeleted)
{
    // A limit inside the last buffered block lets every write of the writer succeed (the bytes are only
    // buffered) and cuts the closing flush short; a lower one fails a write on the way; one below the header
    // leaves nothing but part of it.
    const auto size = wavSize (10000);
    ASSERT_GT (size, 40000);

    const struct
    {
        juce::int64 limit;
        bool writesSucceed;
    } cases[] = {
        { size - 1, true },
        { size - 100, true },
        { 20000, false },
        { 20, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("limit " + std::to_string (c.limit));
        const TempFolder temp;
        const auto file = temp.file ("out.wav");
        VerifiedOutput output (file);
        bool written = false;

        {
            const FileSizeLimit limit (c.limit);
            written = writeWavThrough (output, 10000);
        }

        EXPECT_EQ (written, c.writesSucceed);
        EXPECT_TRUE (output.isClosed());
        EXPECT_FALSE (output.verify());
        EXPECT_TRUE (file.existsAsFile()); // verify() alone leaves the file (a recording keeps its audio)
        EXPECT_FALSE (output.verifyOrDelete());
        EXPECT_FALSE (file.exists());
    }
}

TEST (VerifiedOutputTest, WholeFilesAndFilesThatCannotBeCreated)
{
    const TempFolder temp;
    const auto file = temp.file ("list.txt");
    const std::string bytes (5000, 'x');
    const auto writeWhole = [&]
    {
        VerifiedOutput output (file);
        if (auto stream = output.open())
            stream->write (bytes.data(), bytes.size());
        return output.verifyOrDelete();
    };

    EXPECT_TRUE (writeWhole());
    EXPECT_EQ (file.getSize(), (juce::int64) bytes.size());

    {
        const FileSizeLimit limit (4999);
        EXPECT_FALSE (writeWhole());
    }

    EXPECT_FALSE (file.exists());

    // A folder of that name, and a folder that does not exist: no stream, nothing verified, nothing deleted.
    const auto folder = temp.file ("folder");
    makeUndeletable (folder);
    VerifiedOutput onFolder (folder);
    EXPECT_EQ (onFolder.open(), nullptr);
    EXPECT_FALSE (onFolder.verifyOrDelete());
    EXPECT_TRUE (folder.isDirectory());

    VerifiedOutput inMissingFolder (temp.file ("missing/out.wav"));
    EXPECT_EQ (inMissingFolder.open(), nullptr);
    EXPECT_FALSE (inMissingFolder.verify());
}
