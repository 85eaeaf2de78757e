#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "base/FileRules.h"
#include "encoding/FormatConvertor.h"
#include "encoding/Tagging.h"

using namespace testing_support;

namespace
{
    // Single quotes keep spaces and other special characters in a path from being split or
    // expanded by the shell.
    juce::String quoted (const juce::File& f)
    {
        return "'" + f.getFullPathName() + "'";
    }

    // Error output is merged in, so a tool that fails shows its message in the text of the failed
    // expectation.
    juce::String toolOutput (const juce::String& command)
    {
        juce::String out;
        runCommand (command + " 2>&1", &out);
        return out;
    }

    /** A short encoded file of each taggable kind, made from one tone. */
    juce::File makeEncodedFile (const TempFolder& folder, const juce::String& extension)
    {
        const auto wav = folder.file ("tone.wav");

        if (! wav.existsAsFile())
        {
            EXPECT_TRUE (writeWav (wav, makeTone (2, 44100, 440.0, 44100.0), 44100.0));
        }

        const auto out = folder.file ("Song" + extension);
        WorkProgress progress;

        if (extension == ".ogg")
            EXPECT_TRUE (
                runFormatConversion (FormatConvertor::makeConversion (OutputFormat::oggVorbis, wav, out), progress));
        else if (extension == ".flac")
            EXPECT_TRUE (
                runFormatConversion (FormatConvertor::makeConversion (OutputFormat::flac, wav, out), progress));
        else
            EXPECT_EQ (runCommand ("lame --quiet " + quoted (wav) + " " + quoted (out)), 0);

        return out;
    }

    // These texts hold two-byte and three-byte UTF-8 sequences, so a tag written in a single-byte
    // encoding would not match. A hex escape takes in every hex digit that follows it; the letters
    // after the escapes here (r, l, v) are none. A text with a to f in that place would need its
    // literal split in two.
    const juce::String album = juce::String::fromUTF8 ("Caf\xc3\xa9 \xc3\x98rsted \xe6\x97\xa5\xe6\x9c\xac");
    const juce::String artist = juce::String::fromUTF8 ("Bj\xc3\xb6rk & the \xc3\x85lesund Band");
    const juce::String title = juce::String::fromUTF8 ("Na\xc3\xafve Song");

    // The title is not part of the album data; each test passes it to tagEncodedFile itself. The
    // year is text, so odd spellings can be tried.
    void setAlbumData (AppModel& model, int outputFormat, const juce::String& year = "1977")
    {
        model.setOutputFormat (outputFormat);
        model.setAlbum (album);
        model.setArtist (artist);
        model.setYear (year);
        model.setGenre ("Jazz");
    }
}

//==============================================================================
TEST (TagEncodedFile, WritesEveryFieldAsUtf8IntoOggFlacAndMp3)
{
    TempFolder folder;
    AppModel model;

    struct Case
    {
        const char* extension;
        int format;
        juce::String toolCommand;
        juce::StringArray expectedLines;
    };

    const Case cases[] = {
        { ".ogg",
          OutputFormat::oggVorbis,
          "vorbiscomment -l",
          { "TITLE=" + title, "ALBUM=" + album, "ARTIST=" + artist, "DATE=1977", "GENRE=Jazz", "TRACKNUMBER=3" } },
        { ".flac",
          OutputFormat::flac,
          "metaflac --export-tags-to=-",
          { "TITLE=" + title, "ALBUM=" + album, "ARTIST=" + artist, "DATE=1977", "GENRE=Jazz", "TRACKNUMBER=3" } },
        { ".mp3",
          OutputFormat::lameMp3,
          "ffprobe -v error -show_entries format_tags -of default=nw=1",
          { "TAG:title=" + title, "TAG:album=" + album, "TAG:artist=" + artist, "TAG:date=1977", "TAG:genre=Jazz",
            "TAG:track=3" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.extension);
        const auto file = makeEncodedFile (folder, c.extension);
        setAlbumData (model, c.format);

        tagEncodedFile (model.getConversionSettings(), title, file, 3);

        const auto tags = readTags (file);
        EXPECT_EQ (tags.title, title);
        EXPECT_EQ (tags.album, album);
        EXPECT_EQ (tags.artist, artist);
        EXPECT_EQ (tags.genre, "Jazz");
        EXPECT_EQ (tags.year, 1977u);
        EXPECT_EQ (tags.track, 3u);

        const auto listed = juce::StringArray::fromLines (toolOutput (c.toolCommand + " " + quoted (file)));

        for (auto& line : c.expectedLines)
            EXPECT_TRUE (listed.contains (line)) << line << " not in:\n" << listed.joinIntoString ("\n");

        // The tagged file is still the same audio.
        EXPECT_TRUE (
            toolOutput ("ffprobe -v error -show_entries stream=codec_name,duration -of default=nw=1 " + quoted (file))
                .contains ("duration=1.0"))
            << c.extension;
    }
}

TEST (TagEncodedFile, YearIsItsLeadingNumberOrZero)
{
    TempFolder folder;
    AppModel model;
    const auto file = makeEncodedFile (folder, ".flac");

    const std::pair<const char*, unsigned int> years[] = {
        { "1977", 1977u }, { "about 1977", 0u }, { "1977 (reissue)", 1977u }, { "-5", 0u }, { "0", 0u },
    };

    for (auto& [text, expected] : years)
    {
        SCOPED_TRACE (text);
        setAlbumData (model, OutputFormat::flac, text);
        tagEncodedFile (model.getConversionSettings(), "T", file, 1);
        EXPECT_EQ (readTags (file).year, expected);
    }
}

TEST (TagEncodedFile, EmptyAlbumFieldsKeepTheFilesOwnTags)
{
    TempFolder folder;

    for (const char* extension : { ".ogg", ".flac", ".mp3" })
    {
        SCOPED_TRACE (extension);
        const auto file = makeEncodedFile (folder, extension);
        AppModel model;
        const auto format = juce::String (extension) == ".mp3" ? OutputFormat::lameMp3 : OutputFormat::flac;
        setAlbumData (model, format);
        ASSERT_TRUE (tagEncodedFile (model.getConversionSettings(), title, file, 3));

        // Only the genre is set this time, and no track number is given.
        model.setAlbum ({});
        model.setArtist ({});
        model.setYear ({});
        model.setGenre ("Blues");
        ASSERT_TRUE (tagEncodedFile (model.getConversionSettings(), "Other", file, 0));

        const auto tags = readTags (file);
        EXPECT_EQ (tags.title, "Other");
        EXPECT_EQ (tags.album, album);
        EXPECT_EQ (tags.artist, artist);
        EXPECT_EQ (tags.year, 1977u);
        EXPECT_EQ (tags.genre, "Blues");
        EXPECT_EQ (tags.track, 3u);
        file.deleteFile();
    }
}

TEST (CopyCoversToAlbumFolder, ACopyThatCannotBeWrittenIsReportedAndKeepsTheOldOne)
{
    TempFolder folder;
    AppModel model;
    const auto cover = folder.file ("scan.jpg");
    ASSERT_TRUE (cover.replaceWithText (juce::String::repeatedString ("front image ", 4000)));
    const auto album = folder.file ("album");
    ASSERT_TRUE (album.createDirectory());
    ASSERT_TRUE (album.getChildFile ("Front.jpg").replaceWithText ("the older copy"));
    model.setFrontCover (cover);

    const auto failedCopies = [&] (const juce::String& folderPath)
    {
        juce::StringArray lines;
        for (const auto& failure : copyCoversToAlbumFolder (model.getConversionSettings().tags, folderPath))
            lines.add (failure.cover.getFullPathName() + ": " + failure.cause);
        return lines;
    };

    {
        // The new copy needs room the file system may not give.
        const FileSizeLimit limit (1000);
        EXPECT_EQ (failedCopies (album.getFullPathName()),
                   juce::StringArray (cover.getFullPathName() + ": file too large"));
    }

    EXPECT_EQ (album.getChildFile ("Front.jpg").loadFileAsString(), "the older copy");
    EXPECT_EQ (album.getNumberOfChildFiles (juce::File::findFiles), 1) << "no partial copy is left";

    // A folder that is not there takes no copy either.
    EXPECT_EQ (failedCopies (folder.file ("missing").getFullPathName()),
               juce::StringArray (cover.getFullPathName() + ": file or folder not found"));
}

TEST (TagEncodedFile, ASaveTheFileSystemCutsShortFailsWithItsCauseAndKeepsTheFile)
{
    TempFolder folder;
    AppModel model;

    const struct
    {
        const char* extension;
        int format;
        juce::int64 roomPastTheFile; // the file-size limit, from the file's own size
    } cases[] = {
        { ".ogg", OutputFormat::oggVorbis, -1000 },
        { ".flac", OutputFormat::flac, -1000 },
        { ".mp3", OutputFormat::lameMp3, -1000 },
        // The tags make the file grow by more than the few bytes left: only the end of the file is cut.
        { ".mp3", OutputFormat::lameMp3, 16 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.extension) + " " + juce::String (c.roomPastTheFile));
        const auto file = makeEncodedFile (folder, c.extension);
        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));
        setAlbumData (model, c.format);

        juce::Result saved = juce::Result::ok();
        {
            const FileSizeLimit limit (file.getSize() + c.roomPastTheFile);
            saved = tagEncodedFile (model.getConversionSettings(), title, file, 3);
        }

        EXPECT_EQ (saved.getErrorMessage(), "file too large");
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_TRUE (after == before) << "the file is as it was";

        for (const auto& child : juce::RangedDirectoryIterator (folder.folder, false, "*", juce::File::findFiles))
            EXPECT_FALSE (isStagingFile (child.getFile())) << "no partial copy is left";

        // With room, the same save succeeds.
        EXPECT_TRUE (tagEncodedFile (model.getConversionSettings(), title, file, 3));
        EXPECT_EQ (readTags (file).title, title);
        file.deleteFile();
    }
}

TEST (TagEncodedFile, LeavesMediaLibraryFormatsAndUnknownFilesUnchanged)
{
    TempFolder folder;
    AppModel model;
    const auto mp3 = makeEncodedFile (folder, ".mp3");
    juce::MemoryBlock before;
    ASSERT_TRUE (mp3.loadFileAsData (before));

    for (auto format : { OutputFormat::itunesAac, OutputFormat::itunesLossless, OutputFormat::itunesMp3 })
    {
        SCOPED_TRACE (format);
        setAlbumData (model, format);
        tagEncodedFile (model.getConversionSettings(), title, mp3, 3);

        juce::MemoryBlock after;
        ASSERT_TRUE (mp3.loadFileAsData (after));
        EXPECT_TRUE (after == before);
    }

    const auto notAudio = folder.file ("notes.flac");
    ASSERT_TRUE (notAudio.replaceWithText ("plain text"));
    setAlbumData (model, OutputFormat::flac);
    tagEncodedFile (model.getConversionSettings(), title, notAudio, 1);
    tagEncodedFile (model.getConversionSettings(), title, folder.file ("missing.ogg"), 1);
    EXPECT_EQ (notAudio.loadFileAsString(), "plain text");
    EXPECT_FALSE (folder.file ("missing.ogg").exists());
}

//==============================================================================
TEST (CopyCoversToAlbumFolder, CopiesFrontAndBackUnderTheirNamesWithTheCoversExtension)
{
    TempFolder covers, album;
    AppModel model;
    model.setDestDir (album.folder.getFullPathName());

    const auto front = covers.file ("scan.JPG");
    const auto back = covers.file ("b.png");
    ASSERT_TRUE (front.replaceWithText ("front image"));
    ASSERT_TRUE (back.replaceWithText ("back image"));
    ASSERT_TRUE (album.file ("Front.JPG").replaceWithText ("an older, longer front image"));
    model.setFrontCover (front);
    model.setBackCover (back);

    copyCoversToAlbumFolder (model.getConversionSettings().tags, model.getDestDir());

    EXPECT_EQ (album.file ("Front.JPG").loadFileAsString(), "front image");
    EXPECT_EQ (album.file ("Back.png").loadFileAsString(), "back image");
    EXPECT_EQ (album.folder.getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_TRUE (front.existsAsFile());
    EXPECT_TRUE (back.existsAsFile());
}

TEST (CopyCoversToAlbumFolder, KeepsACoverThatIsItsOwnCopyAndMakesNothingWithoutCovers)
{
    TempFolder album;
    AppModel model;
    model.setDestDir (album.folder.getFullPathName());

    const auto front = album.file ("Front.jpg");
    ASSERT_TRUE (front.replaceWithText ("the cover itself"));
    model.setFrontCover (front);
    model.setBackCover (album.file ("no such back.png"));

    copyCoversToAlbumFolder (model.getConversionSettings().tags, model.getDestDir());

    EXPECT_EQ (front.loadFileAsString(), "the cover itself");
    EXPECT_EQ (album.folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    model.setFrontCover ({});
    model.setBackCover ({});
    ASSERT_TRUE (front.deleteFile());
    copyCoversToAlbumFolder (model.getConversionSettings().tags, model.getDestDir());
    EXPECT_EQ (album.folder.getNumberOfChildFiles (juce::File::findFiles), 0);
}
