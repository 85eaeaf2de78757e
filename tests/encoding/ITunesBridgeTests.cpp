#include "support/TestSupport.h"
#include "FakeAutomation.h"

#include "encoding/ITunesBridge.h"
#include "encoding/ITunesConversion.h"

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace
{
    /** A bridge on the fake, with a source file, a converted file in the fake's media folder and the settings of a conversion. */
    struct BridgeSetup
    {
        TempFolder temp;
        FakeAutomation fake;
        ConversionSettings settings;
        WorkProgress silent; // runs of the conversion report to nobody here
        juce::File source = temp.file ("in/Song.wav");
        juce::File converted = temp.file ("media/Song.m4a");
        juce::File destination = temp.file ("out/Song.m4a");

        BridgeSetup()
        {
            source.create();
            source.replaceWithText ("source");
            converted.create();
            converted.replaceWithText ("converted");
            destination.getParentDirectory().createDirectory();
            fake.convertedTracks = { { converted.getFullPathName().toStdString() } };
            settings.tags.artist = "Artist";
            settings.tags.album = "Album";
            settings.tags.genre = "Rock";
            settings.tags.year = "1977";
            settings.trackNumber = 7;
        }

        // Compares a whole log entry, call name and argument together, such as "putName Song".
        bool contains (const std::string& entry) const
        {
            return std::find (fake.log.begin(), fake.log.end(), entry) != fake.log.end();
        }
    };

    // For tests that need one setup. Table tests that need untouched call counts build a
    // BridgeSetup for each row instead.
    struct BridgeFixture : public ::testing::Test, public BridgeSetup
    {
    };

    // Used in the failure message when the number of boxes is wrong, to show which ones came.
    juce::StringArray shownTexts (const ScriptedPrompts& prompts)
    {
        juce::StringArray texts;
        for (const auto& r : prompts.records)
            texts.add (r.title + ": " + r.text);
        return texts;
    }
}

//==============================================================================
TEST_F (BridgeFixture, EncoderSwitchAndRestore)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> encoders;
        // Counts from 0, while the number after # in the log counts from 1: current 3 is restored
        // as "MP3#4".
        int current;
        int code;
        std::vector<std::string> expectedPuts; // every putCurrentEncoder, select then restore
    };

    // In the row with two equal names, code 2 asks for AAC and matches the second and the fourth
    // encoder without regard to case; the fourth wins, giving "aac#4", and the restore goes back
    // to index 2, "WAV#3". Rows with an empty list switch nothing, yet select and restore must
    // still both return 0.
    const Case cases[] = {
        { "switches to AAC and back to MP3",
          { "AAC", "AIFF", "Apple Lossless", "MP3", "WAV" },
          3,
          2,
          { "putCurrentEncoder AAC#1", "putCurrentEncoder MP3#4" } },
        { "Apple Lossless for code 3",
          { "AAC", "AIFF", "Apple Lossless", "MP3", "WAV" },
          0,
          3,
          { "putCurrentEncoder Apple Lossless#3", "putCurrentEncoder AAC#1" } },
        { "WAV for code 1",
          { "AAC", "AIFF", "Apple Lossless", "MP3", "WAV" },
          0,
          1,
          { "putCurrentEncoder WAV#5", "putCurrentEncoder AAC#1" } },
        { "MP3 for code 7", { "AAC", "WAV", "MP3" }, 0, 7, { "putCurrentEncoder MP3#3", "putCurrentEncoder AAC#1" } },
        { "already current, in another case", { "aac", "MP3" }, 0, 2, {} },
        { "the later of two equal names wins",
          { "MP3", "AAC", "WAV", "aac" },
          2,
          2,
          { "putCurrentEncoder aac#4", "putCurrentEncoder WAV#3" } },
        { "a code without an encoder switches nothing", { "AAC", "MP3" }, 1, 5, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fake is shared by all rows, so entries of the previous row have to go before this
        // one is compared.
        fake.log.clear();
        fake.encoderNames = c.encoders;
        fake.currentEncoder = c.current;
        {
            ScriptedPrompts prompts;
            ITunesBridge bridge;
            EXPECT_EQ (bridge.selectEncoder (c.code), 0);
            EXPECT_EQ (bridge.restoreEncoder(), 0);
            EXPECT_EQ (fake.entries ("putCurrentEncoder"), c.expectedPuts);
            EXPECT_EQ (fake.currentEncoder, c.current);
        }
        EXPECT_EQ (fake.liveObjects, 0) << "every reference is released";
    }
}

TEST (ITunesBridge, EveryFailureShowsItsText)
{
    enum Operation
    {
        select,
        restore,
        convert,
        add,
        move
    };

    struct Case
    {
        Operation operation;
        std::function<void (BridgeSetup&)> setUp;
        const char* text;
    };

    auto fail = [] (const char* call, int nth = 0, ItResult r = IT_E_FAIL)
    { return [=] (BridgeSetup& f) { f.fake.failCall (call, r, nth); }; };
    auto null = [] (const char* call) { return [=] (BridgeSetup& f) { f.fake.giveNull (call); }; };
    auto location = [] (const std::string& path)
    { return [=] (BridgeSetup& f) { f.fake.convertedTracks = { { path } }; }; };

    const Case cases[] = {
        { select, fail ("getEncoders"), "Can't retrieve encoders" },
        { select, null ("getEncoders"), "Can't retrieve encoders" },
        { select, fail ("getEncoderCount"), "Can't retrieve encoder number" },
        { select, [] (BridgeSetup& f) { f.fake.encoderNames.clear(); }, "No Encoders available" },
        { select, fail ("getEncoderItem", 2), "Can't retrieve encoder collection" },
        { select, null ("getEncoderItem"), "Can't retrieve encoder collection" },
        { select, fail ("getEncoderFormat", 3), "Can't get current Encoder format" },
        { select, fail ("getCurrentEncoder"), "Can't get current Encoder" },
        { select, null ("getCurrentEncoder"), "Can't get current Encoder" },
        { select, fail ("getEncoderFormat", 6), "Can't get current Encoder format" }, // the current encoder's
        { select, fail ("putCurrentEncoder"), "Can't set Encoder" },
        { select,
          [] (BridgeSetup& f)
          {
              f.fake.encoderNames = { "MP3", "WAV" };
              f.fake.currentEncoder = 0;
          },
          "Can't set Encoder" }, // no AAC encoder at all
        { restore, fail ("getEncoderFormat", 7), "Can't get current Encoder format" },
        { restore, fail ("putCurrentEncoder", 2), "Can't set Encoder to previous one" },
        { convert, fail ("convertFile2"), "Can't encode file" },
        { convert, null ("convertFile2"), "Can't encode file" },
        { convert, fail ("getInProgress", 2), "Can't encode file" },
        { convert, fail ("getStatusTracks"), "Can't retrieve the track collection" },
        { convert, fail ("getTrackCount"), "Can't retrieve track number" },
        { convert, fail ("getTrackItem"), "Can't retrieve a track" },
        { convert, [] (BridgeSetup& f) { f.fake.convertedTracks.clear(); }, "Can't encode file" }, // nothing converted
        { convert, [] (BridgeSetup& f) { f.fake.convertedTracks[0].isFileTrack = false; },
          "Can't retrieve track infos" },
        { convert, fail ("getLocation"), "Bad track" },
        { convert, location (""), "Bad track" },
        { convert, location ("/nowhere/at/all.m4a"), "Can't move the track - file not found" },
        { convert, [] (BridgeSetup& f) { f.destination = f.temp.file ("missing folder/Song.m4a"); },
          "An error occured when trying to move the track\nfile or folder not found" },
        { move, [] (BridgeSetup& f) { f.converted.deleteFile(); }, "Can't find track" },
        { move,
          [] (BridgeSetup& f)
          {
              // The target name is taken by a folder that cannot be replaced, in a folder that cannot be written.
              f.settings.encodeDestination = f.temp.file ("blocked").getFullPathName();
              f.temp.file ("blocked").create();
          },
          "An error occured when trying to move the track\na file stands where a folder should be" },
        { add, fail ("getLibraryPlaylist"), "Can't retrieve main playlist" },
        { add, fail ("addFile"), "Can't add file to lib" },
        { add, null ("addFile"), "Can't add file to library" },
        { add, fail ("getStatusTracks"), "Can't retrieve the track collection" },
        { add, fail ("getTrackCount"), "Can't retrieve track number" },
        { add, fail ("getTrackItem"), "Can't retrieve a track" },
        { add, fail ("putArtist"), "Can't set artist" },
        { add, fail ("putAlbum"), "Can't set album" },
        { add, fail ("putTrackNumber"), "Can't set track number" },
        { add, fail ("putName"), "Can't set title" },
        { add, fail ("putGenre"), "Can't set genre" },
        { add, fail ("putYear"), "Can't set year" },
        { add, fail ("addArtworkFromFile", 1, IT_E_POINTER), "Can't set artwork" },
        { add, fail ("addArtworkFromFile", 2, IT_E_POINTER), "Can't set back artwork" },
    };

    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (row++) + ": " + c.text);
        BridgeSetup f;
        f.settings.tags.frontCover = f.temp.file ("f.jpg");
        f.settings.tags.backCover = f.temp.file ("b.png");
        c.setUp (f);

        ScriptedPrompts prompts;
        prompts.answer (0);
        int result = 0;
        {
            ITunesBridge bridge;
            if (c.operation == move)
                result =
                    ITunesBridge::moveConvertedTrack (f.converted.getFullPathName(), f.settings).isEmpty() ? -1 : 0;
            else if (c.operation == add)
                result = bridge.addFileAndTag (f.destination.getFullPathName(), f.settings);
            else
            {
                result = bridge.selectEncoder (OutputFormat::itunesAac);
                if (c.operation == restore)
                {
                    ASSERT_EQ (result, 0);
                    result = bridge.restoreEncoder();
                }
                else if (c.operation == convert)
                {
                    ASSERT_EQ (result, 0);
                    result = bridge.convertFile (f.source.getFullPathName(), f.destination.getFullPathName());
                }
            }
        }

        EXPECT_EQ (result, -1);
        ASSERT_EQ (prompts.records.size(), 1u) << shownTexts (prompts).joinIntoString ("\n");
        EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
        EXPECT_EQ (prompts.records[0].text, c.text);
        EXPECT_EQ (f.fake.liveObjects, 0);
    }
}

TEST_F (BridgeFixture, NotInstalledFailsSilently)
{
    ITunesBridge::setAutomationForTesting (nullptr);
    ITunesBridge::setLibraryFileForTesting (temp.file ("itunes_automation.so")); // does not exist

    ScriptedPrompts prompts; // any prompt fails the test
    EXPECT_FALSE (ITunesBridge::isAvailable());
    EXPECT_FALSE (ITunesBridge::initialiseThread());
    {
        ITunesBridge bridge;
        EXPECT_EQ (bridge.getStatus(), -1);
        EXPECT_EQ (bridge.getLastResult(), IT_REGDB_E_CLASSNOTREG);
        EXPECT_EQ (bridge.selectEncoder (OutputFormat::itunesAac), -1);
        EXPECT_EQ (bridge.restoreEncoder(), -1);
    }

    // A file that is no library of ours fails to load the same way.
    temp.file ("itunes_automation.so").replaceWithText ("not a library");
    ITunesBridge::setLibraryFileForTesting (temp.file ("itunes_automation.so"));
    EXPECT_FALSE (ITunesBridge::isAvailable());

    juce::String destinationPath = destination.getFullPathName();
    settings.outputFormat = OutputFormat::itunesAac;
    EXPECT_FALSE (runITunesConversion (source.getFullPathName(), destinationPath, settings, silent));
    EXPECT_TRUE (prompts.records.empty());

    ITunesBridge::setLibraryFileForTesting ({});
}

TEST_F (BridgeFixture, ConvertMovesTheResultAndRemovesItFromTheLibrary)
{
    ScriptedPrompts prompts;
    // convertFile replaces what stands at its explicit destination, whereas moveConvertedTrack
    // picks a free name.
    destination.replaceWithText ("an older file");
    {
        ITunesBridge bridge;
        ASSERT_EQ (bridge.selectEncoder (OutputFormat::itunesAac), 0);
        EXPECT_EQ (bridge.convertFile (source.getFullPathName(), destination.getFullPathName()), 0);
    }
    EXPECT_FALSE (converted.exists());
    EXPECT_EQ (destination.loadFileAsString(), "converted");
    EXPECT_EQ (fake.calls ("getInProgress"), 3);
    EXPECT_TRUE (contains ("convertFile2 " + source.getFullPathName().toStdString()));
    // The file has left the media folder, so its library entry would point nowhere and is deleted.
    EXPECT_EQ (fake.entries ("deleteTrack"), std::vector<std::string> { "deleteTrack 1" });
    // stop is called once after a normal conversion too, so a single stop in the log is no sign of
    // a cancel.
    EXPECT_EQ (fake.calls ("stop"), 1);
}

// Here the fake reports the destination itself as the converted file. There is nothing to move,
// and the library entry must stay. It also shows that convertFile works without an encoder
// selected first.
TEST_F (BridgeFixture, ConvertLeavesATrackAlreadyAtTheDestination)
{
    ScriptedPrompts prompts;
    fake.convertedTracks = { { destination.getFullPathName().toStdString() } };
    destination.replaceWithText ("converted in place");
    {
        ITunesBridge bridge;
        EXPECT_EQ (bridge.convertFile (source.getFullPathName(), destination.getFullPathName()), 0);
    }
    EXPECT_EQ (destination.loadFileAsString(), "converted in place");
    EXPECT_EQ (fake.calls ("deleteTrack"), 0);
}

TEST_F (BridgeFixture, AMoveAcrossFileSystemsOntoAFullDiskFailsAndKeepsTheConvertedFile)
{
    // The media folder on another file system, and the destination's disk full (a file-size limit in a child
    // process): the move is a copy, which must fail with its message and keep the converted file where it is.
    const auto far = juce::File ("/dev/shm").getNonexistentChildFile ("sulcora-media", ".m4a", false);
    juce::MemoryBlock big (256 * 1024);
    big.fillWith (7);
    ASSERT_TRUE (far.replaceWithData (big.getData(), big.getSize()));
    fake.convertedTracks = { { far.getFullPathName().toStdString() } };
    destination.replaceWithText ("stale");
    for (const auto* movedBy : { "convertFile", "moveConvertedTrack" })
    {
        SCOPED_TRACE (movedBy);
        settings.encodeDestination =
            juce::String (movedBy) == "moveConvertedTrack" ? temp.file ("out").getFullPathName() : juce::String();
        const auto pid = fork();
        ASSERT_GE (pid, 0);

        if (pid == 0)
        {
            const testing_support::FileSizeLimit limit (65536);
            ScriptedPrompts prompts;
            prompts.answer (0);
            int result = 0;

            if (juce::String (movedBy) == "convertFile")
            {
                ITunesBridge bridge;
                result = bridge.convertFile (source.getFullPathName(), destination.getFullPathName());
            }
            else
            {
                result = ITunesBridge::moveConvertedTrack (far.getFullPathName(), settings).isEmpty() ? -1 : 0;
            }

            const bool told =
                prompts.records.size() == 1
                && prompts.records[0].text == "An error occured when trying to move the track\nfile too large";
            _exit (result == -1 && told ? 0 : 1);
        }

        int status = 0;
        ASSERT_EQ (waitpid (pid, &status, 0), pid);
        ASSERT_TRUE (WIFEXITED (status));
        EXPECT_EQ (WEXITSTATUS (status), 0) << "the move failed with its message";
        EXPECT_EQ (far.getSize(), (juce::int64) big.getSize()) << "the converted file stays";
        EXPECT_EQ (destination.loadFileAsString(), "stale");
        EXPECT_EQ (temp.file ("out").getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
        EXPECT_EQ (temp.file ("out").getNumberOfChildFiles (juce::File::findFiles, "*.partial*"), 0);
    }

    far.deleteFile();
}

TEST_F (BridgeFixture, StopDuringTheWaitStopsTheLibraryQuietly)
{
    // So many reads that the wait can only end through the stop check.
    fake.inProgressReads = 1000000;
    fake.failCall ("putCurrentEncoder", IT_E_FAIL, 2); // the restore fails too, still without a box
    int checks = 0;

    ScriptedPrompts prompts;
    {
        ITunesBridge bridge;
        // Says no three times and yes from the fourth check on: 4 > 3.
        bridge.setStopCheck ([&] { return ++checks > 3; });
        ASSERT_EQ (bridge.selectEncoder (OutputFormat::itunesAac), 0);
        EXPECT_EQ (bridge.convertFile (source.getFullPathName(), destination.getFullPathName()), -1);
        EXPECT_TRUE (bridge.wasStopped());
        // The restore still reports -1 to its caller; only the box is left out, because the user
        // asked for the stop.
        EXPECT_EQ (bridge.restoreEncoder(), -1);
    }
    EXPECT_EQ (fake.calls ("stop"), 1);
    // Shows that the stop check is asked during the wait and not after it.
    EXPECT_LT (fake.calls ("getInProgress"), 10);
    EXPECT_EQ (fake.calls ("getStatusTracks"), 0);
    EXPECT_FALSE (destination.exists());
    EXPECT_TRUE (prompts.records.empty());
}

TEST_F (BridgeFixture, NamingOfTheMovedTrack)
{
    struct Case
    {
        const char* name;
        int number;
        const char* artist;
        bool addNumbers, decoding, toEncodeFolder;
        juce::String expected;
        juce::String title = "Song";
    };

    const auto e = juce::String::charToString (0xe9); // two bytes in UTF-8
    const auto longTitle = juce::String::repeatedString (e, 120);

    const Case cases[] = {
        { "number and artist", 7, "A/B", true, false, false, "07 - AB - Song.m4a" },
        { "two-digit number", 12, "A", true, false, false, "12 - A - Song.m4a" },
        { "no artist", 3, "", true, false, false, "03 - Song.m4a" },
        { "numbers off", 3, "Band", false, false, false, "Band - Song.m4a" },
        { "decoding keeps the plain name", 7, "A/B", true, true, false, "Song.m4a" },
        { "into the encoding folder", 7, "A", true, false, true, "07 - A - Song.m4a" },
        { "cut to 255 bytes, the title first", 7, "Band", true, false, false,
          "07 - Band - " + longTitle.dropLastCharacters (1) + ".m4a", longTitle },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedPrompts prompts;
        TempFolder folder;
        const auto file = folder.file (c.title + ".m4a");
        file.appendText ("x"); // a long name leaves no room for the temporary name replaceWithText uses
        settings.trackNumber = c.number;
        settings.tags.artist = c.artist;
        settings.addTrackNumbers = c.addNumbers;
        settings.decoding = c.decoding;
        settings.encodeDestination = c.toEncodeFolder ? folder.file ("encoded").getFullPathName() : juce::String();

        const auto moved = ITunesBridge::moveConvertedTrack (file.getFullPathName(), settings);
        const auto expectedFolder = c.toEncodeFolder ? folder.file ("encoded") : folder.folder;
        EXPECT_EQ (moved, expectedFolder.getChildFile (c.expected).getFullPathName());
        EXPECT_EQ (juce::File (moved).loadFileAsString(), "x");
    }
}

TEST_F (BridgeFixture, MoveNeverReplacesAnotherFile)
{
    ScriptedPrompts prompts;
    settings.tags.artist = "A";
    settings.addTrackNumbers = false;
    converted.getSiblingFile ("A - Song.m4a").replaceWithText ("someone else's");

    const auto moved = ITunesBridge::moveConvertedTrack (converted.getFullPathName(), settings);
    EXPECT_EQ (juce::File (moved).getFileName(), "A - Song (2).m4a");
    EXPECT_EQ (converted.getSiblingFile ("A - Song.m4a").loadFileAsString(), "someone else's");
    EXPECT_EQ (juce::File (moved).loadFileAsString(), "converted");
}

TEST_F (BridgeFixture, AddFileAndTagWritesTheAlbumDataAndTheCoverCopies)
{
    struct Case
    {
        const char* name;
        const char* front;
        const char* back;
        const char* year;
        std::vector<std::string> artwork;
    };

    const auto folder = destination.getParentDirectory().getFullPathName().toStdString() + "/";
    const Case cases[] = {
        { "jpeg in capitals keeps its case", "cover.JPG", "", "1977", { folder + "Front.JPG" } },
        { "front and back", "f.jpg", "b.png", "1977", { folder + "Front.jpg", folder + "Back.png" } },
        { "any extension", "scan.jpeg", "", "1977", { folder + "Front.jpeg" } },
        { "no covers, year not a number", "", "", "abc", {} },
        { "negative year", "", "", "-4", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fake.log.clear();
        settings.tags.frontCover = *c.front ? temp.file (c.front) : juce::File();
        settings.tags.backCover = *c.back ? temp.file (c.back) : juce::File();
        settings.tags.year = c.year;

        ScriptedPrompts prompts;
        {
            ITunesBridge bridge;
            EXPECT_EQ (bridge.addFileAndTag (destination.getFullPathName(), settings), 0);
        }

        const std::string year = juce::String (c.year).getIntValue() > 0 ? c.year : "0";
        const std::vector<std::string> puts = { "putArtist Artist", "putAlbum Album", "putTrackNumber 7",
                                                "putName Song",     "putGenre Rock",  "putYear " + year };
        std::vector<std::string> got;
        for (const auto& e : fake.log)
            if (e.rfind ("put", 0) == 0)
                got.push_back (e);
        EXPECT_EQ (got, puts);

        std::vector<std::string> artwork;
        for (const auto& e : fake.entries ("addArtworkFromFile"))
            artwork.push_back (e.substr (std::string ("addArtworkFromFile ").size()));
        EXPECT_EQ (artwork, c.artwork);
        EXPECT_EQ (fake.liveObjects, 0);
    }
}

TEST_F (BridgeFixture, ArtworkRefusedForOtherReasonsIsNotReported)
{
    fake.failCall ("addArtworkFromFile", IT_E_INVALIDARG);
    settings.tags.frontCover = temp.file ("f.jpg");
    settings.tags.backCover = temp.file ("b.png");
    ScriptedPrompts prompts;
    ITunesBridge bridge;
    EXPECT_EQ (bridge.addFileAndTag (destination.getFullPathName(), settings), 0);
    EXPECT_EQ (fake.calls ("addArtworkFromFile"), 2);
}

//==============================================================================
TEST (ITunesBridge, WorkerRunOrder)
{
    struct Case
    {
        const char* name;
        int code;
        std::function<void (BridgeSetup&)> setUp;
        bool expected;
        bool added;
        int boxes;
    };

    const Case cases[] = {
        { "AAC run", OutputFormat::itunesAac, [] (BridgeSetup&) {}, true, true, 0 },
        { "WAV run is not added", OutputFormat::wav, [] (BridgeSetup&) {}, true, false, 0 },
        { "failed conversion", OutputFormat::itunesAac, [] (BridgeSetup& f) { f.fake.failCall ("convertFile2"); },
          false, false, 1 },
        { "failed tagging still succeeds", OutputFormat::itunesAac,
          [] (BridgeSetup& f) { f.fake.failCall ("putAlbum"); }, true, true, 1 },
        { "failed encoder look-up", OutputFormat::itunesAac, [] (BridgeSetup& f) { f.fake.failCall ("getEncoders"); },
          false, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BridgeSetup f;
        f.settings.addTrackNumbers = true;
        c.setUp (f);

        ScriptedPrompts prompts;
        for (int i = 0; i < c.boxes; ++i)
            prompts.answer (0);

        auto destinationPath = f.destination.getFullPathName();
        f.settings.outputFormat = c.code;
        EXPECT_EQ (runITunesConversion (f.source.getFullPathName(), destinationPath, f.settings, f.silent), c.expected);
        EXPECT_EQ (prompts.remainingAnswers(), 0);
        EXPECT_EQ (f.fake.currentEncoder, 3) << "the previous encoder is back";
        EXPECT_EQ (f.fake.calls ("initialize"), 1);
        EXPECT_EQ (f.fake.calls ("uninitialize"), 1);
        EXPECT_EQ (f.fake.calls ("addFile") == 1, c.added);
        if (c.expected)
        {
            EXPECT_EQ (juce::File (destinationPath).getFileName(), "07 - Artist - Song.m4a");
            EXPECT_EQ (juce::File (destinationPath).loadFileAsString(), "converted");
            if (c.added && c.boxes == 0)
            {
                EXPECT_TRUE (f.contains ("addFile " + destinationPath.toStdString()));
                EXPECT_TRUE (f.contains ("putName Song")) << "the title without number and artist";
            }
        }
        EXPECT_EQ (f.fake.liveObjects, 0);
    }
}
