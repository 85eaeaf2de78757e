#include "support/TestSupport.h"
#include "support/BadAudioCorpus.h"
#include "app/AppModel.h"
#include "capture/RecordingWriter.h"
#include "encoding/ConvertorWorker.h"
#include "base/FileRules.h"
#include "processing/MergeThread.h"
#include "processing/SpeedCorrection.h"
#include "processing/SplitThread.h"

using namespace testing_support;

namespace
{
    /** One writer of the program: run makes its results from the sources and says whether it reported success. */
    struct WriterCase
    {
        const char* name;
        std::function<bool()> run;
        std::vector<juce::File> results, sources;
    };

    juce::int64 largestOf (const std::vector<juce::File>& files)
    {
        juce::int64 largest = 0;

        for (auto& f : files)
            largest = juce::jmax (largest, f.getSize());

        return largest;
    }
}

// The last bytes of a writer sit in its stream's buffer until the file is closed, and JUCE's file stream does not
// report a short final write. With the file-size limit just below the writer's largest output, that final write
// is cut short: no writer may report success or leave a result behind, and no source may be lost.
TEST (ShortFinalWrite, EveryWriterFailsLeavesNoResultAndKeepsItsSources)
{
    const TempFolder temp;
    const auto track = temp.file ("track.wav"), other = temp.file ("other.wav");
    ASSERT_TRUE (writeWav (track, makeTone (2, 30000, 440.0, 44100.0, 0.4f), 44100.0));
    ASSERT_TRUE (writeWav (other, makeTone (2, 20000, 660.0, 44100.0, 0.4f), 44100.0));
    const auto slow = temp.file ("slow.wav");
    ASSERT_TRUE (track.copyFileTo (slow));
    const auto far = juce::File ("/dev/shm").getNonexistentChildFile ("sulcora-short", ".wav", false);
    ASSERT_TRUE (track.copyFileTo (far));
    const auto target = temp.file ("target.wav"), a = temp.file ("a.wav"), b = temp.file ("b.wav"),
               merged = temp.file ("merged.wav"), speed = temp.file ("speed.wav"), converted = temp.file ("c.wav");

    WorkProgress progress;
    const auto wav = std::make_shared<juce::WavAudioFormat>();
    const auto conversion = makeFormatConversion (track, converted, wav, wav, 16, 0);

    const WriterCase cases[] = {
        { "split", [&] { return splitTrackFile (track, a, b, 0.1, progress); }, { b }, { track } },
        { "merge", [&] { return mergeTrackFiles (track, other, merged, progress); }, { merged }, { track, other } },
        { "speed correction", [&] { return correctTrackSpeed (slow, speed, 1.01, progress); }, { slow }, { slow } },
        { "copy", [&] { return copyOrMoveFile (track, target, false); }, { target }, { track } },
        { "move across file systems", [&] { return copyOrMoveFile (far, target, true); }, { target }, { far } },
        { "format conversion", [&] { return runFormatConversion (conversion, progress); }, { converted }, { track } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::string> sources;

        for (auto& s : c.sources)
            sources.push_back (contentOf (s));

        // Once without a limit, for the size of what it writes.
        ASSERT_TRUE (c.run());
        const auto size = largestOf (c.results);
        ASSERT_GT (size, 1000);

        // Put back what the run changed: the moved source, the track that was corrected in place.
        if (juce::String (c.name).startsWith ("move"))
            ASSERT_TRUE (target.copyFileTo (far));

        if (juce::String (c.name).startsWith ("speed"))
            ASSERT_TRUE (slow.replaceWithData (sources[0].data(), sources[0].size()));
        else
            for (auto& r : c.results)
                r.deleteFile();

        for (const juce::int64 limit : { size - 1, size - 100 })
        {
            SCOPED_TRACE ("limit " + juce::String (limit));
            bool succeeded = true;

            {
                const FileSizeLimit fileSizeLimit (limit);
                succeeded = c.run();
            }

            EXPECT_FALSE (succeeded);

            for (auto& r : c.results)
                if (r != slow)
                    EXPECT_FALSE (r.exists()) << r.getFileName();

            EXPECT_FALSE (speed.exists()) << "the speed correction's temporary file";

            for (size_t s = 0; s < c.sources.size(); ++s)
                EXPECT_EQ (contentOf (c.sources[s]), sources[s]) << c.sources[s].getFileName();

            EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no staging file left";
        }
    }

    far.deleteFile();
}

TEST (ShortFinalWrite, ARecordingCutShortKeepsWhatReachedTheDisk)
{
    const TempFolder temp;
    RecordingWriter recording (temp.folder.getFullPathName(), 1, 8000);
    auto* writer = &recording;
    const std::vector<float> block (800, 0.25f);

    {
        const FileSizeLimit limit (20000); // about 5000 frames of the 8000 handed over
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE (writer->write (block.data(), block.data(), 800));
        writer->closeFile();
    }

    const auto file = temp.file ("Track1.wav");
    ASSERT_TRUE (file.existsAsFile()) << "the user's audio is never deleted";
    EXPECT_LE (file.getSize(), 20000);

    // What reached the disk: the samples after the data chunk's header, every one as it was handed over.
    const auto bytes = contentOf (file);
    const auto* data = bytes.data();
    const auto dataChunk = bytes.find ("data");
    ASSERT_NE (dataChunk, std::string::npos);
    const auto first = dataChunk + 8;
    ASSERT_GT (bytes.size(), first + 4 * 4000) << "most of the audio reached the disk";

    for (size_t at = first; at + 2 <= bytes.size(); at += 2)
        ASSERT_EQ ((int) juce::ByteOrder::littleEndianShort (data + at), 8192) << at;
}
