#include "support/TestSupport.h"
#include "app/AppModel.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

using SavedTrackListTest = FreshSettingsTest;

namespace
{
    // Compares files byte by byte, without any text decoding. A missing file and an empty one both
    // give an empty string, so a test that must tell them apart also asks savedTrackListExists().
    std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block.isEmpty() ? std::string()
                               : std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    // Puts exactly these bytes where the model looks for its list, creating the folder when
    // needed. An empty string leaves an empty file, which is not the same case as no file. A
    // failed ASSERT in here leaves only this helper, not the test that called it.
    void writeSavedList (const std::string& bytes)
    {
        const auto file = AppModel::getSavedTrackListFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.deleteFile() && file.create().wasOk()); // replaceWithData would delete an empty file
        ASSERT_TRUE (file.appendData (bytes.data(), bytes.size()));
    }

    /** The UTF-8 bytes of a path, as std::string. */
    std::string utf8 (const juce::String& text)
    {
        return text.toStdString();
    }
}

//==============================================================================
TEST_F (SavedTrackListTest, FormatFromExtension)
{
    // Case does not matter and only the last extension counts: "a.mp3.txt" gives 1, not the 7 of
    // an MP3. Unknown, absent and empty names all fall back to 1, so that code alone does not
    // prove that a file is a WAV.
    const struct
    {
        const char* path;
        int code;
    } cases[] = {
        { "/m/a.wav", 1 },     { "/m/a.WAV", 1 }, { "/m/a.m4a", 2 },   { "/m/a.al", 3 },  { "/m/a.aiff", 4 },
        { "/m/a.AIF", 4 },     { "/m/a.ogg", 5 }, { "/m/a.Flac", 6 },  { "/m/a.mp3", 7 }, { "/m/a.wma", 1 },
        { "/m/a.mp3.txt", 1 }, { "/m/noext", 1 }, { "/m/x.wav/y", 1 }, { "", 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AppModel::formatFromExtension (c.path), c.code) << c.path;
}

TEST_F (SavedTrackListTest, ImportOfReadableFormatsAppendsWithTheirCodeAndMovesRepeatsToTheEnd)
{
    AppModel model;
    TempFolder temp;

    const struct
    {
        const char* name;
        int code;
    } imports[] = {
        { "one.wav", 1 }, { "two.OGG", 5 }, { "three.FLAC", 6 }, { "four.aif", 4 }, { "five.Aiff", 4 },
    };

    // The files are listed as they are, not opened: their contents are no audio.
    juce::StringArray paths;

    for (const auto& i : imports)
    {
        temp.file (i.name).replaceWithText ("not opened");
        paths.add (temp.file (i.name).getFullPathName());
        model.importAudioFile (paths.strings.getLast());
    }

    ASSERT_EQ (model.getNumTracks(), 5);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (model.getTrackPath (i), paths[i]);
        EXPECT_EQ (model.getTrackFormat (i), imports[i].code);
        EXPECT_FALSE (model.isTrackCreatedByProgram (i));
    }

    model.importAudioFile (paths[2]);
    juce::StringArray movedLast;

    for (auto i : { 0, 1, 3, 4, 2 })
        movedLast.add (paths[i]);

    EXPECT_EQ (trackPathsOf (model), movedLast);
    EXPECT_EQ (model.getTrackFormat (4), 6);

    for (auto ignored : { "notes.txt", "sound.wma", "sound", "x.al" })
    {
        temp.file (ignored).replaceWithText ("x");
        model.importAudioFile (temp.file (ignored).getFullPathName());
    }

    // Nothing is opened or tested, whatever the path names: a missing file, a folder, a FIFO or a device is
    // listed as it is (and refused with its reason where it is first used); a FIFO named .mp3 gets the "Save
    // elsewhere" dialog like any other MP3 file.
    temp.file ("folder.wav").createDirectory();
    ASSERT_EQ (::mkfifo (temp.file ("fifo.flac").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", temp.file ("zero.ogg").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (temp.file ("fifo.mp3").getFullPathName().toRawUTF8(), 0600), 0);
    ScriptedPrompts prompts;
    prompts.answerFile ({});

    for (auto notAFile : { "missing.wav", "folder.wav", "fifo.flac", "zero.ogg", "fifo.mp3" })
        model.importAudioFile (temp.file (notAFile).getFullPathName());

    ASSERT_EQ (model.getNumTracks(), 9);

    for (auto listed : { "missing.wav", "folder.wav", "fifo.flac", "zero.ogg" })
        EXPECT_TRUE (model.containsTrack (temp.file (listed).getFullPathName())) << listed;

    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "Save elsewhere");
}

TEST_F (SavedTrackListTest, ImportOfMp3OrM4aAsksWhereTheWavGoesAndCancelChangesNothing)
{
    TempFolder temp;

    for (auto name : { "My Song.v2.mp3", "Other.M4A" })
    {
        SCOPED_TRACE (name);
        const auto source = temp.file (name).getFullPathName();
        temp.file (name).replaceWithText ("not opened before the dialog");
        AppModel model;
        model.setOutputFormat (OutputFormat::oggVorbis);
        model.addTrack ("/in/listed.wav", OutputFormat::wav);
        const SettingsFileWatch settingsFile (model);

        ScriptedPrompts prompts;
        prompts.answerFile ({});
        int formatWhileAsked = 0;
        prompts.onPrompt = [&] (const PromptRecord&) { formatWhileAsked = model.getOutputFormat(); };

        model.importAudioFile (source);

        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].kind, "save");
        EXPECT_EQ (prompts.records[0].title, "Save elsewhere");
        EXPECT_EQ (prompts.records[0].patterns, "");
        const auto expectedStart = source.upToLastOccurrenceOf (".", false, false) + ".wav";
        EXPECT_EQ (prompts.records[0].start.getFullPathName(), expectedStart);

        EXPECT_EQ (formatWhileAsked, OutputFormat::oggVorbis);
        EXPECT_EQ (model.getOutputFormat(), OutputFormat::oggVorbis);
        EXPECT_TRUE (settingsFile.untouched());
        EXPECT_EQ (trackPathsOf (model), juce::StringArray ({ "/in/listed.wav" }));
    }

    // The output format is still the user's.
    EXPECT_EQ (readSettings()["outputformat"], "5");
}

//==============================================================================
TEST_F (SavedTrackListTest, SavedListIsOneLinePerTrackEndedByCrLf)
{
    const auto file = AppModel::getSavedTrackListFile();
    EXPECT_EQ (file.getFullPathName(),
               AppModel::getDocumentsFolder().getFullPathName() + "/Norvale/Sulcora/tracklist.sqx");

    // Plain char literals are taken as ASCII by juce::String, so text beyond that has to go
    // through CharPointer_UTF8.
    const juce::String latin = juce::CharPointer_UTF8 ("/m/caf\xc3\xa9.wav");
    const juce::String wide = juce::CharPointer_UTF8 ("/m/\xe6\x97\xa5\xe6\x9c\xac.flac");

    // A character up to 255 is stored as one byte: é is U+00E9 and becomes E9, not the UTF-8 pair
    // C3 A9. A path with a character beyond 255 is stored as UTF-8, so the first character of the
    // wide name takes the three bytes E6 97 A5. Commas and hashes are written as they are, without
    // quotes or escapes.
    const struct
    {
        const char* name;
        juce::StringArray paths;
        std::string bytes;
    } cases[] = {
        { "two tracks", { "a", "b" }, "a\r\nb\r\n" },
        { "empty list", {}, "" },
        { "Latin-1 stays one byte per character", { latin }, "/m/caf\xe9.wav\r\n" },
        { "beyond 255 is UTF-8", { wide, "/m/x.ogg" }, "/m/\xe6\x97\xa5\xe6\x9c\xac.flac\r\n/m/x.ogg\r\n" },
        { "comma and hash", { "/m/a, b #1.wav" }, "/m/a, b #1.wav\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The model is created after this, so each case starts with an empty list and without the
        // file of the case before.
        removeSettingsAndSavedList();
        AppModel model;

        for (auto& path : c.paths)
            model.addTrack (path, AppModel::formatFromExtension (path));

        EXPECT_TRUE (model.saveTrackList());
        EXPECT_TRUE (model.savedTrackListExists());
        EXPECT_EQ (bytesOf (file), c.bytes);
    }

    // Nothing but the list is left in its folder.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (SavedTrackListTest, SaveReplacesTheOldList)
{
    // The old list is longer than the new one, so old lines left behind by writing over its start
    // would show.
    writeSavedList ("/old/one.wav\r\n/old/two.wav\r\n/old/three.wav\r\n");
    AppModel model;
    model.addTrack ("/new.wav", OutputFormat::wav);
    EXPECT_TRUE (model.saveTrackList());
    EXPECT_EQ (bytesOf (AppModel::getSavedTrackListFile()), std::string ("/new.wav\r\n"));
}

TEST_F (SavedTrackListTest, AFailedSaveKeepsTheOldListAndShowsAnError)
{
    const std::string old = "/old/one.wav\r\n";
    writeSavedList (old);

    AppModel model;

    // Each path takes 45 or 46 bytes with its line end, 910 in all, far more than the limit of 64
    // below.
    for (int i = 0; i < 20; ++i)
        model.addTrack ("/a/rather/long/path/to/a/track/number/" + juce::String (i) + ".wav", OutputFormat::wav);

    ScriptedPrompts prompts;
    prompts.answer (0);
    bool saved = true;

    {
        // The limit holds only in this block, so the checks and the test's own output run without
        // it.
        const FileSizeLimit limit (64);
        saved = model.saveTrackList();
    }

    EXPECT_FALSE (saved);
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
    EXPECT_EQ (prompts.records[0].icon, Prompts::Icon::warning);
    EXPECT_TRUE (prompts.records[0].text.contains (AppModel::getSavedTrackListFile().getFullPathName()));
    // The old list can only survive if the new one is not written over it before the write has
    // succeeded.
    EXPECT_EQ (bytesOf (AppModel::getSavedTrackListFile()), old);
    // The list is the only entry in its folder: the failed attempt leaves no partial file beside
    // it.
    EXPECT_EQ (AppModel::getSavedTrackListFile().getParentDirectory().getNumberOfChildFiles (
                   juce::File::findFilesAndDirectories),
               1);
}

TEST_F (SavedTrackListTest, APathWithALineBreakIsLeftOutAndNamedTheRestIsSaved)
{
    AppModel model;
    model.addTrack ("/m/a.wav", OutputFormat::wav);
    // Lines are the only separator in the list, so this path would come back as two wrong ones. A
    // lone CR also ends a line on loading, which is why the next path is left out as well.
    model.addTrack ("/m/b\nc.wav", OutputFormat::wav);
    model.addTrack ("/m/d\re.wav", OutputFormat::wav);
    model.addTrack ("/m/f.wav", OutputFormat::wav);

    ScriptedPrompts prompts;
    prompts.answer (0);
    // False does not mean that nothing was written here: the other two paths are in the file, and
    // the box names those left out.
    EXPECT_FALSE (model.saveTrackList()) << "not the whole list";
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
    EXPECT_EQ (prompts.records[0].text, "Failed to save the track list : \n/m/b\nc.wav\n/m/d\re.wav");
    EXPECT_EQ (bytesOf (AppModel::getSavedTrackListFile()), std::string ("/m/a.wav\r\n/m/f.wav\r\n"));
}

TEST_F (SavedTrackListTest, WhatStandsWhereTheFolderShouldBeIsReportedAndKept)
{
    const auto folder = AppModel::getSavedTrackListFile().getParentDirectory();
    // Only the parent is created, so that a plain file can take the place of the list's own
    // folder.
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("someone's file"));

    AppModel model;
    model.addTrack ("/m/a.wav", OutputFormat::wav);

    ScriptedPrompts prompts;
    prompts.answer (0);
    EXPECT_FALSE (model.saveTrackList());
    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
    EXPECT_TRUE (prompts.records[0].text.contains (folder.getFullPathName()));

    EXPECT_FALSE (model.loadSavedTrackList());
    EXPECT_FALSE (model.savedTrackListExists());
    EXPECT_EQ (folder.loadFileAsString(), "someone's file");
    // Left in place, this file would stop later tests from creating the folder.
    folder.deleteFile();
}

TEST_F (SavedTrackListTest, SaveCreatesTheFolderWithItsParents)
{
    // Removes both folder levels, so the save has to create more than the last one.
    AppModel::getDocumentsFolder().getChildFile ("Norvale").deleteRecursively();
    AppModel model;
    model.addTrack ("/m/a.wav", OutputFormat::wav);
    EXPECT_TRUE (model.saveTrackList());
    EXPECT_TRUE (model.savedTrackListExists());
}

TEST_F (SavedTrackListTest, LoadTable)
{
    TempFolder temp;
    // Creates a file that a list can name and returns its path. Loading does not look at the
    // contents, so plain text will do.
    auto make = [&] (const juce::String& name)
    {
        const auto file = temp.file (name);
        file.replaceWithText ("audio");
        return file.getFullPathName();
    };

    const auto a = make ("a.wav");
    const auto b = make ("b.mp3");
    const auto c = make ("c, #2.m4a");
    const auto latin = make (juce::CharPointer_UTF8 ("caf\xc3\xa9.flac"));
    const auto wide = make (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac.ogg"));
    const auto missing = temp.file ("gone.wav").getFullPathName();
    // The single byte E9 before a dot is not valid UTF-8, so this line can only be read as one
    // byte per character.
    const auto latinBytes = utf8 (temp.folder.getFullPathName()) + "/caf\xe9.flac";
    // "Ä©.wav" as the list writes it, one byte per character: its two bytes are also the UTF-8 form of another
    // character, whose file does not exist.
    const auto accented = make (juce::CharPointer_UTF8 ("\xc3\x84\xc2\xa9.wav"));
    // Read one byte per character, C4 A9 is "Ä©", whose file exists. Read as UTF-8 it is the
    // single character U+0129, whose file does not. The case below expects the first reading.
    const auto twoBytes = utf8 (temp.folder.getFullPathName()) + "/\xc4\xa9.wav";
    const auto fifo = temp.file ("fifo.wav").getFullPathName();
    ASSERT_EQ (mkfifo (fifo.toRawUTF8(), 0600), 0);

    // Empty lines need care. After the last track they are harmless, but a track behind one is not
    // read: the load then returns false and keeps the file, though without an error box because no
    // track was looked for in vain. An empty first line therefore loads nothing at all.
    const struct
    {
        const char* name;
        // The raw content of the list file. LF, CR, CR LF and CR CR LF each end one line, and the
        // last line may lack its end.
        std::string bytes;
        // Paths in list order. An exact repeat is loaded once, but paths are compared as text:
        // "//a.wav" and "/a.wav" name the same file and still give two tracks.
        juce::StringArray loaded;
        // One code for each loaded path, at the same index.
        std::vector<int> formats;
        // The two are opposites in every row: a complete load removes the saved file, any other
        // result leaves it for another try.
        bool result, savedFileStays;
        // The whole text of the box, with one line for each path not found. A path of 1 MiB is cut
        // to its first 4096 characters. A line with a NUL byte is shown only up to that byte, so
        // the box names a.wav although that file exists; the line must not be loaded as that
        // track.
        juce::String error; // "" = no error box
    } cases[] = {
        { "all found", utf8 (a) + "\r\n" + utf8 (b) + "\r\n", { a, b }, { 1, 7 }, true, false, {} },
        { "one missing",
          utf8 (a) + "\r\n" + utf8 (missing) + "\r\n" + utf8 (c) + "\r\n",
          { a, c },
          { 1, 2 },
          false,
          true,
          "Failed to load track(s) : \n" + missing },
        // A list that was not read to its end is kept, for a later load.
        { "empty line ends the list", utf8 (a) + "\r\n\r\n" + utf8 (b) + "\r\n", { a }, { 1 }, false, true, {} },
        { "leading empty line", "\r\n" + utf8 (a) + "\r\n", {}, {}, false, true, {} },
        { "empty lines after the list", utf8 (a) + "\r\n\r\n\r\n", { a }, { 1 }, true, false, {} },
        { "CR CR LF is one line end", utf8 (a) + "\r\r\n" + utf8 (b) + "\r\r\n", { a, b }, { 1, 7 }, true, false, {} },
        { "LF only", utf8 (a) + "\n" + utf8 (b) + "\n", { a, b }, { 1, 7 }, true, false, {} },
        { "CR only", utf8 (a) + "\r" + utf8 (b) + "\r", { a, b }, { 1, 7 }, true, false, {} },
        { "no line end at the end", utf8 (a) + "\r\n" + utf8 (c), { a, c }, { 1, 2 }, true, false, {} },
        { "comma and hash in a path", utf8 (c) + "\r\n", { c }, { 2 }, true, false, {} },
        { "Latin-1 byte", latinBytes + "\r\n", { latin }, { 6 }, true, false, {} },
        { "UTF-8 beyond 255", utf8 (wide) + "\r\n", { wide }, { 5 }, true, false, {} },
        { "listed twice", utf8 (a) + "\r\n" + utf8 (a) + "\r\n", { a }, { 1 }, true, false, {} },
        { "empty file", "", {}, {}, false, true, {} }, // it names no track
        { "one byte per character first", twoBytes + "\r\n", { accented }, { 1 }, true, false, {} },
        { "line holding a NUL byte",
          utf8 (a) + std::string (1, '\0') + "x\r\n" + utf8 (b) + "\r\n",
          { b },
          { 7 },
          false,
          true,
          "Failed to load track(s) : \n" + a },
        { "FIFO and folder are no tracks",
          utf8 (fifo) + "\r\n" + utf8 (temp.folder.getFullPathName()) + "\r\n" + utf8 (a) + "\r\n",
          { a },
          { 1 },
          false,
          true,
          "Failed to load track(s) : \n" + fifo + "\n" + temp.folder.getFullPathName() },
        { "1 MiB line",
          std::string (1 << 20, 'x') + "\r\n" + utf8 (a) + "\r\n",
          { a },
          { 1 },
          false,
          true,
          "Failed to load track(s) : \n" + juce::String::repeatedString ("x", 4096) },
        { "relative path is missing",
          "a.wav\r\n" + utf8 (b) + "\r\n",
          { b },
          { 7 },
          false,
          true,
          "Failed to load track(s) : \na.wav" },
        { "taken as written",
          utf8 (temp.folder.getFullPathName()) + "//a.wav\r\n" + utf8 (a) + "\r\n",
          { temp.folder.getFullPathName() + "//a.wav", a },
          { 1, 1 },
          true,
          false,
          {} },
    };

    for (const auto& t : cases)
    {
        SCOPED_TRACE (t.name);
        // Goes before the write because it would remove the new list too.
        removeSettingsAndSavedList();
        writeSavedList (t.bytes);

        AppModel model;
        ScriptedPrompts prompts;

        // An answer is queued only where a box is expected; the records checked below show whether
        // one came.
        if (t.error.isNotEmpty())
            prompts.answer (0);

        const auto started = juce::Time::getMillisecondCounter();
        EXPECT_EQ (model.loadSavedTrackList(), t.result);
        // Matters most for the FIFO, which must not be waited for, and for the line of 1 MiB.
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        EXPECT_EQ (trackPathsOf (model), t.loaded);

        for (size_t i = 0; i < t.formats.size(); ++i)
        {
            EXPECT_EQ (model.getTrackFormat ((int) i), t.formats[i]) << i;
            // A loaded track counts as the user's own file, just like an imported one.
            EXPECT_FALSE (model.isTrackCreatedByProgram ((int) i));
        }

        EXPECT_EQ (model.savedTrackListExists(), t.savedFileStays);

        if (t.error.isNotEmpty())
        {
            ASSERT_EQ (prompts.records.size(), 1u);
            EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
            EXPECT_EQ (prompts.records[0].text, t.error);
        }
        else
        {
            EXPECT_TRUE (prompts.records.empty());
        }
    }
}

TEST_F (SavedTrackListTest, OnlyARegularListOfAtMost16MBIsRead)
{
    TempFolder temp;
    const auto track = temp.file ("a.wav");
    track.replaceWithText ("audio");
    const auto list = AppModel::getSavedTrackListFile();

    // A device, a FIFO that nobody writes and a list beyond 16 MB: nothing is read, nothing waited for, the
    // list is kept.
    const std::function<void()> makers[] = {
        [&] { ::symlink ("/dev/zero", list.getFullPathName().toRawUTF8()); },
        [&] { ::mkfifo (list.getFullPathName().toRawUTF8(), 0600); },
        [&]
        {
            // The first line names a track that exists, so a model that read even the start of the
            // list would show it. The truncate then makes the file longer, not shorter: it pads it
            // with zero bytes to 16777217, one byte beyond the limit.
            writeSavedList (utf8 (track.getFullPathName()) + "\r\n");
            ::truncate (list.getFullPathName().toRawUTF8(), 16 * 1024 * 1024 + 1);
        },
    };

    for (const auto& makeList : makers)
    {
        removeSettingsAndSavedList();
        ::unlink (list.getFullPathName().toRawUTF8());
        // The folder has to exist first, since symlink and mkfifo do not create it.
        list.getParentDirectory().createDirectory();
        makeList();

        AppModel model;
        ScriptedPrompts prompts;
        const auto started = juce::Time::getMillisecondCounter();
        // A refused list is reported by the return value alone: no track is added and no box
        // appears.
        EXPECT_FALSE (model.loadSavedTrackList());
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        EXPECT_EQ (model.getNumTracks(), 0);
        EXPECT_TRUE (prompts.records.empty());
        struct stat info;
        // lstat looks at the entry itself. For the link to /dev/zero, stat would describe the
        // device instead of showing that the link is still there.
        EXPECT_EQ (::lstat (list.getFullPathName().toRawUTF8(), &info), 0) << "the list is kept";
        ::unlink (list.getFullPathName().toRawUTF8());
    }
}

TEST_F (SavedTrackListTest, SaveAndLoadRoundTrip)
{
    TempFolder temp;
    juce::StringArray paths;

    // Mixes plain ASCII, a character that fits into one byte and characters beyond 255 in a single
    // list, so the load has to recover all of them from the same file.
    for (auto name : { "Track1.wav", "caf\xc3\xa9 #1.flac", "\xe6\x97\xa5\xe6\x9c\xac, 2.mp3", "x.aif" })
    {
        const auto file = temp.file (juce::CharPointer_UTF8 (name));
        file.replaceWithText ("audio");
        paths.add (file.getFullPathName());
    }

    {
        // This model is gone before the second one is created, so the paths can only come back
        // through the file.
        AppModel model;

        for (auto& path : paths)
            model.addTrack (path, AppModel::formatFromExtension (path));

        ASSERT_TRUE (model.saveTrackList());
    }

    AppModel model;
    EXPECT_TRUE (model.loadSavedTrackList());
    EXPECT_EQ (trackPathsOf (model), paths);
    // Only the path is saved, not the format: the code is worked out again from the extension
    // .mp3.
    EXPECT_EQ (model.getTrackFormat (2), OutputFormat::itunesMp3);
    // The complete load has used up the saved list, so it cannot be loaded a second time.
    EXPECT_FALSE (model.savedTrackListExists());
}

TEST_F (SavedTrackListTest, ExistsAndDelete)
{
    AppModel model;
    EXPECT_FALSE (model.savedTrackListExists());
    // Without a list file both delete and load return false and do nothing to the model.
    EXPECT_FALSE (model.deleteSavedTrackList());
    EXPECT_FALSE (model.loadSavedTrackList());
    EXPECT_EQ (model.getNumTracks(), 0);
    // The folder is there although no list has been saved yet.
    EXPECT_TRUE (AppModel::getSavedTrackListFile().getParentDirectory().isDirectory());

    // The model is asked about the list file only; whether the track named in it exists plays no
    // part.
    writeSavedList ("/x.wav\r\n");
    EXPECT_TRUE (model.savedTrackListExists());
    EXPECT_TRUE (model.deleteSavedTrackList());
    EXPECT_FALSE (model.savedTrackListExists());
}
