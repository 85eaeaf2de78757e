#include "support/TestSupport.h"
#include "support/RecordingRunner.h"
#include "encoding/FakeAutomation.h"

#include "encoding/ITunesBridge.h"
#include "encoding/FormatConvertor.h"
#include "encoding/ITunesConversion.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdlib>

using namespace testing_support;

namespace
{
    /** The real stand-in with its data folder in a temporary one, a source track and an album folder. */
    struct ConvertorFixture : public ::testing::Test
    {
        TempFolder temp;
        ConversionSettings settings;
        RecordingRunner runner; // the conversions run here, without a window
        juce::File albumFolder = temp.file ("album");
        juce::File source = temp.file ("capture/Song.wav");

        void SetUp() override
        {
            setenv (IT_AUTOMATION_DATA_DIR_VARIABLE, temp.file ("library").getFullPathName().toRawUTF8(), 1);
            albumFolder.createDirectory();
            source.getParentDirectory().createDirectory();
            ASSERT_TRUE (writeWav (source, makeTone (2, 44100, 440.0, 44100.0), 44100.0));
            settings.tags.artist = "Artist";
            settings.tags.album = "Album";
            settings.tags.genre = "Blues";
            settings.tags.year = "1969";
            settings.trackNumber = 7;
            settings.addTrackNumbers = true;
            settings.decoding = false;
        }

        // The environment belongs to the whole process, so the variable is removed before another
        // test runs.
        void TearDown() override { unsetenv (IT_AUTOMATION_DATA_DIR_VARIABLE); }

        // The trim drops the newline that setCurrentEncoder writes; a missing file reads as an
        // empty string.
        juce::String currentEncoder() const { return temp.file ("library/CurrentEncoder").loadFileAsString().trim(); }
        void setCurrentEncoder (const juce::String& name)
        {
            temp.file ("library").createDirectory();
            temp.file ("library/CurrentEncoder").replaceWithText (name + "\n");
        }
    };

    // Asks for the first audio stream only, since ffprobe counts an embedded cover as a video
    // stream. Without section names the output is just the codec, such as "alac".
    juce::String codecOf (const juce::File& file)
    {
        juce::String out;
        runCommand ("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "
                        + file.getFullPathName().quoted(),
                    &out);
        return out.trim();
    }
}

TEST_F (ConvertorFixture, EachConverterMakesTheTaggedFileUnderItsFinalName)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<Convertor>()> make;
        int code;
        const char* codec;
        const char* file;
    };

    const Case cases[] = {
        { "AAC", [] { return makeConvertor (OutputFormat::itunesAac); }, OutputFormat::itunesAac, "aac",
          "07 - Artist - Song.m4a" },
        { "Apple Lossless", [] { return makeConvertor (OutputFormat::itunesLossless); }, OutputFormat::itunesLossless,
          "alac", "07 - Artist - Song.m4a" },
        { "MP3", [] { return makeConvertor (OutputFormat::itunesMp3); }, OutputFormat::itunesMp3, "mp3",
          "07 - Artist - Song.mp3" },
        { "the encoder follows the settings, not the class", [] { return makeConvertor (OutputFormat::itunesAac); },
          OutputFormat::itunesLossless, "alac", "07 - Artist - Song.m4a" },
    };

    juce::Image image (juce::Image::RGB, 4, 4, true);
    {
        juce::FileOutputStream out (albumFolder.getChildFile ("Front.jpg"));
        juce::JPEGImageFormat().writeImageToStream (image, out);
    }
    settings.tags.frontCover = temp.file ("scan.jpg");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedPrompts prompts;
        setCurrentEncoder ("WAV");
        settings.outputFormat = c.code;
        const auto destination = albumFolder.getChildFile (juce::String ("Song") + (c.code == 7 ? ".mp3" : ".m4a"));

        auto convertor = c.make();
        EXPECT_TRUE (convertor->convert (source.getFullPathName(), destination.getFullPathName(), settings, runner));

        const auto result = albumFolder.getChildFile (c.file);
        ASSERT_TRUE (result.existsAsFile());
        EXPECT_FALSE (destination.exists());
        EXPECT_EQ (codecOf (result), c.codec);
        EXPECT_EQ (currentEncoder(), "WAV") << "the previous encoder is back";

        TagLib::FileRef ref (result.getFullPathName().toRawUTF8());
        ASSERT_FALSE (ref.isNull());
        EXPECT_EQ (juce::String (ref.tag()->title().toCString (true)), "Song");
        EXPECT_EQ (juce::String (ref.tag()->artist().toCString (true)), "Artist");
        EXPECT_EQ (juce::String (ref.tag()->album().toCString (true)), "Album");
        EXPECT_EQ (ref.tag()->year(), 1969u);
        EXPECT_EQ (ref.tag()->track(), 7u);

        juce::String pictures;
        runCommand ("ffprobe -v error -select_streams v -show_entries stream_disposition=attached_pic -of csv=p=0 "
                        + result.getFullPathName().quoted(),
                    &pictures);
        EXPECT_EQ (pictures.trim(), "1");
        EXPECT_TRUE (temp.file ("library/Library.tsv").loadFileAsString().contains (result.getFullPathName()));
        result.deleteFile();
    }
}

TEST_F (ConvertorFixture, WavCodeConvertsWithoutAddingToTheLibrary)
{
    ScriptedPrompts prompts;
    settings.outputFormat = OutputFormat::wav;
    settings.decoding = true;
    const auto destination = albumFolder.getChildFile ("Song.wav");
    FormatConvertor convertor (OutputFormat::itunesAac);
    EXPECT_TRUE (convertor.convert (source.getFullPathName(), destination.getFullPathName(), settings, runner));
    EXPECT_EQ (codecOf (destination), "pcm_s16le");
    EXPECT_FALSE (temp.file ("library/Library.tsv").loadFileAsString().contains ("Song"));
}

TEST_F (ConvertorFixture, CancelStopsTheConversionAndRestoresTheEncoder)
{
    // The media library's conversion goes on until it is stopped, so Cancel always comes while it runs (the real
    // library's own stop is tested with the library).
    FakeAutomation library;
    library.inProgressReads = FakeAutomation::untilStopped;
    settings.outputFormat = OutputFormat::itunesLossless;
    const auto destination = albumFolder.getChildFile ("Song.m4a");

    ScriptedPrompts prompts; // no error box may appear
    runner.stopWhen = [&library] { return library.calls ("getInProgress") > 0; }; // Cancel while it converts
    FormatConvertor convertor (OutputFormat::itunesLossless);
    EXPECT_FALSE (convertor.convert (source.getFullPathName(), destination.getFullPathName(), settings, runner));
    EXPECT_TRUE (library.stopped);
    EXPECT_EQ (library.calls ("getStatusTracks"), 0) << "a stopped conversion looks for no result";

    ASSERT_TRUE (drainMessages()); // the worker has ended: a box it raised after Cancel has been shown by now
    EXPECT_TRUE (prompts.records.empty());
    EXPECT_EQ (albumFolder.getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (library.encoderNames[(size_t) library.currentEncoder], "MP3");
}

TEST_F (ConvertorFixture, MissingLibraryFailsQuietlyAndLeadsToTheNotice)
{
    ITunesBridge::setLibraryFileForTesting (temp.file ("absent/itunes_automation.so"));
    settings.outputFormat = OutputFormat::itunesAac;
    {
        ScriptedPrompts prompts;
        FormatConvertor convertor (OutputFormat::itunesAac);
        EXPECT_FALSE (convertor.convert (source.getFullPathName(),
                                         albumFolder.getChildFile ("Song.m4a").getFullPathName(), settings, runner));
        EXPECT_TRUE (prompts.records.empty());
        EXPECT_EQ (albumFolder.getNumberOfChildFiles (juce::File::findFiles), 0);
    }
    {
        ScriptedPrompts prompts;
        prompts.answer (1);
        EXPECT_FALSE (checkMediaLibraryInstalled (settings.translator));
        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].title, "Itunes not found");
    }
    ITunesBridge::setLibraryFileForTesting ({});
    ScriptedPrompts prompts;
    EXPECT_TRUE (checkMediaLibraryInstalled (settings.translator));
}
