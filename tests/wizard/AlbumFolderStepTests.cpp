// The album-folder step on Next from the album page: the folder name, the two questions and what each answer
// leaves behind.
#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "wizard/AlbumFolder.h"

using namespace testing_support;

namespace
{
    /** A text of n three-byte UTF-8 characters. */
    juce::String threeByteText (int n)
    {
        return juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xe9\x9f\xb3")), n);
    }

    enum class Existing
    {
        nothing,
        folder,
        file
    };
    enum class Question
    {
        none,
        exists,
        create
    };
    constexpr int yes = 1, no = 2, cancel = 0;

    /** The step runs on a model of its own, without a window; each case starts without a settings file. */
    using AlbumFolderStep = FreshSettingsTest;
}

TEST (AlbumFolderName, PartsAreLegalNamesAndDotsNeverNameAFolder)
{
    const struct
    {
        juce::String artist, album, name;
    } cases[] = {
        { "Band", "Live", "Band - Live" },
        { "Band", "", "Band" },
        { "", "Live", " - Live" },
        { "", "", "" },
        { "A/C:D?", "L\\ive*", "ACD - Live" },
        { "..", "", "" },
        { "..", "Live", " - Live" },
        { "Band", "..", "Band" },
        { " . ", "...", "" },
        { "/..", "", "" },
        { ".Band.", "Live.", ".Band. - Live." },
        // 7 bytes of "Band - " leave 248 for the album: 82 whole three-byte characters.
        { "Band", threeByteText (100), "Band - " + threeByteText (82) },
        // An artist of 300 bytes is cut to 255 and leaves no room for the album.
        { threeByteText (100), "Live", threeByteText (85) },
        { threeByteText (83), "Live", threeByteText (83) + " - Liv" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("\"" + c.artist + "\", \"" + c.album + "\"");
        const auto name = albumFolderName (c.artist, c.album);
        EXPECT_EQ (name, c.name);
        EXPECT_LE (name.getNumBytesAsUTF8(), 255u);
    }
}

TEST_F (AlbumFolderStep, EveryAnswerOnEveryKindOfPath)
{
    const struct
    {
        const char* what;
        juce::String artist, album;
        Existing existing;
        int answer;
        Question question;
        juce::String folderName; // the album folder under the root
        bool goesOn, intoAlbumFolder, folderAfter, error;
    } cases[] = {
        { "new folder, yes", "Band", "Live", Existing::nothing, yes, Question::create, "Band - Live", true, true, true,
          false },
        { "new folder, no", "Band", "Live", Existing::nothing, no, Question::create, "Band - Live", true, false, false,
          false },
        { "new folder, cancel", "Band", "Live", Existing::nothing, cancel, Question::create, "Band - Live", false,
          false, false, false },
        { "artist only", "Band", "", Existing::nothing, yes, Question::create, "Band", true, true, true, false },
        { "album only", "", "Live", Existing::nothing, yes, Question::create, " - Live", true, true, true, false },
        { "no artist, no album", "", "", Existing::nothing, yes, Question::none, "", true, false, false, false },
        { "illegal characters", "AC/DC", "Live: at last?", Existing::nothing, yes, Question::create,
          "ACDC - Live at last", true, true, true, false },
        { "existing folder, yes", "Band", "Live", Existing::folder, yes, Question::exists, "Band - Live", true, true,
          true, false },
        { "existing folder, no", "Band", "Live", Existing::folder, no, Question::exists, "Band - Live", true, false,
          true, false },
        { "existing folder, cancel", "Band", "Live", Existing::folder, cancel, Question::exists, "Band - Live", false,
          false, true, false },
        { "a file of that name, yes", "Band", "Live", Existing::file, yes, Question::create, "Band - Live", false,
          false, false, true },
        { "a file of that name, no", "Band", "Live", Existing::file, no, Question::create, "Band - Live", true, false,
          false, false },
        { "artist \"..\"", "..", "", Existing::nothing, yes, Question::none, "", true, false, false, false },
        { "artist \"..\" with an album", "..", "Live", Existing::nothing, yes, Question::create, " - Live", true, true,
          true, false },
        { "a 300-byte album", "Band", threeByteText (100), Existing::nothing, yes, Question::create,
          "Band - " + threeByteText (82), true, true, true, false },
        { "a 300-byte artist", threeByteText (100), "Live", Existing::nothing, yes, Question::create,
          threeByteText (85), true, true, true, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedPrompts prompts;
        TempFolder temp;
        AppModel model;
        const auto root = temp.folder.getChildFile ("root");
        ASSERT_TRUE (root.createDirectory());
        const auto albumFolder = root.getChildFile (c.folderName);
        if (c.existing == Existing::folder)
            ASSERT_TRUE (albumFolder.createDirectory());
        if (c.existing == Existing::file)
            ASSERT_TRUE (albumFolder.replaceWithText ("x"));

        model.setRootDir (root.getFullPathName());
        model.setDestDir (temp.folder.getFullPathName()); // what an earlier run chose
        model.setArtist (c.artist);
        model.setAlbum (c.album);
        if (c.question != Question::none)
            prompts.answer (c.answer);
        if (c.error)
            prompts.answer (0);

        const auto outcome = runAlbumFolderStep (model, prompts);

        const auto path = root.getFullPathName() + "/" + c.folderName;
        ASSERT_EQ (prompts.records.size(), (size_t) (c.question == Question::none ? 0 : c.error ? 2 : 1));
        if (c.question != Question::none)
        {
            const auto& q = prompts.records[0];
            EXPECT_EQ (q.kind, "yesNoCancel");
            EXPECT_EQ (q.title, "Album directory");
            EXPECT_EQ (q.buttons, juce::StringArray ({ "yes", "no", "cancel" }));
            if (c.question == Question::exists)
            {
                EXPECT_EQ (q.icon, Prompts::Icon::warning);
                EXPECT_EQ (q.text, "\"" + path + "\" exists, put files there anyway ?");
            }
            else
            {
                EXPECT_EQ (q.icon, Prompts::Icon::info);
                EXPECT_EQ (q.text, "\"" + path + "\" does not exist. Create it ?");
            }
        }
        if (c.error)
        {
            const auto& e = prompts.records[1];
            EXPECT_EQ (e.kind, "message");
            EXPECT_EQ (e.icon, Prompts::Icon::warning);
            EXPECT_EQ (e.title, "Sulcora : Error");
            EXPECT_EQ (e.text, "Can't create directory !\na file has that name"); // only a file makes it fail here
        }

        EXPECT_EQ (outcome, c.goesOn ? AlbumFolderOutcome::goOn : AlbumFolderOutcome::stayOnAlbumPage);
        EXPECT_EQ (model.getDestDir(), c.intoAlbumFolder ? path : root.getFullPathName());
        if (c.folderName.isNotEmpty())
            EXPECT_EQ (juce::File (path).isDirectory(), c.folderAfter);
        EXPECT_EQ (root.findChildFiles (juce::File::findFilesAndDirectories, false).size(),
                   (c.folderAfter || c.existing == Existing::file) ? 1 : 0)
            << "nothing else is made in the root";
        EXPECT_TRUE (temp.folder.getChildFile ("root").isDirectory()) << "never the root's parent";
    }
}

TEST_F (AlbumFolderStep, MissingParentsAreCreatedAndEachRunStartsFromTheRoot)
{
    ScriptedPrompts prompts;
    TempFolder temp;
    AppModel model;
    const auto root = temp.folder.getChildFile ("not/yet/there");
    model.setRootDir (root.getFullPathName());
    model.setArtist ("Band");
    model.setAlbum ("Live");

    prompts.answer (yes);
    EXPECT_EQ (runAlbumFolderStep (model, prompts), AlbumFolderOutcome::goOn);
    EXPECT_TRUE (root.getChildFile ("Band - Live").isDirectory());
    EXPECT_EQ (model.getDestDir(), root.getChildFile ("Band - Live").getFullPathName());

    // A second run (Back and Next again): the folder now exists, and "no" leaves the root as the output folder.
    prompts.answer (no);
    EXPECT_EQ (runAlbumFolderStep (model, prompts), AlbumFolderOutcome::goOn);
    ASSERT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (prompts.records[1].icon, Prompts::Icon::warning);
    EXPECT_EQ (model.getDestDir(), root.getFullPathName());

    // With no album data at all the output folder is the root again, without a question.
    model.setDestDir (root.getChildFile ("Band - Live").getFullPathName());
    model.setArtist ({});
    model.setAlbum ({});
    EXPECT_EQ (runAlbumFolderStep (model, prompts), AlbumFolderOutcome::goOn);
    EXPECT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (model.getDestDir(), root.getFullPathName());
}

TEST_F (AlbumFolderStep, QuestionsAndTheErrorGoThroughTheLanguageFile)
{
    const ScopedLanguage lang ("albumfolder",
                               "\"Album directory\" = \"Albumordner\"\n\"yes\" = \"ja\"\n\"no\" = \"nein\"\n"
                               "\"cancel\" = \"abbrechen\"\n"
                               "\"\\\" does not exist. Create it ?\" = \"\\\" fehlt. Anlegen ?\"\n"
                               "\"Can't create directory !\" = \"Kein Ordner !\"\n");
    TempFolder temp;
    AppModel model;
    ASSERT_EQ (model.translate ("yes"), "ja");
    model.setRootDir (temp.folder.getFullPathName());
    model.setArtist ("Band");
    ASSERT_TRUE (temp.file ("Band").replaceWithText ("a file, not a folder"));

    ScriptedPrompts prompts;
    prompts.answer (yes).answer (0);
    EXPECT_EQ (runAlbumFolderStep (model, prompts), AlbumFolderOutcome::stayOnAlbumPage);
    ASSERT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (prompts.records[0].title, "Albumordner");
    EXPECT_EQ (prompts.records[0].text, "\"" + temp.file ("Band").getFullPathName() + "\" fehlt. Anlegen ?");
    EXPECT_EQ (prompts.records[0].buttons, juce::StringArray ({ "ja", "nein", "abbrechen" }));
    EXPECT_EQ (prompts.records[1].title, "Sulcora : Error");
    EXPECT_EQ (prompts.records[1].text, "Kein Ordner !\na file has that name");
}

TEST_F (AlbumFolderStep, TheAlbumFolderIsAlwaysADirectChildOfTheCaptureFolder)
{
    // Names that File::getChildFile would take for a home folder or a path of their own.
    const struct
    {
        juce::String artist, album;
    } cases[] = {
        { "~", "" },
        { "~x", "" },
        { "~", "Live" },
        { "", "~" },
        { "~/Music", "x" },
        { "..", "~x" },
        { "../..", "x" },
        { "./x", "" },
        { " .x", "" },
        { "..x", "..y" },
        { "...", "x" },
        { "  ~x", "" },
        { "a/b/c", "/d" },
        { "~" + juce::String::repeatedString ("x", 300), "" },
        { "..", juce::String::repeatedString ("y", 300) },
        { "~" + threeByteText (120), "Live" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("\"" + c.artist + "\", \"" + c.album + "\"");
        TempFolder temp;
        AppModel model;
        ScriptedPrompts prompts;
        const auto root = temp.folder.getChildFile ("root");
        ASSERT_TRUE (root.createDirectory());
        model.setRootDir (root.getFullPathName());
        model.setArtist (c.artist);
        model.setAlbum (c.album);
        prompts.answer (yes);

        EXPECT_EQ (runAlbumFolderStep (model, prompts), AlbumFolderOutcome::goOn);

        const juce::File destination (model.getDestDir());
        EXPECT_EQ (destination.getParentDirectory(), root);
        EXPECT_EQ (destination.getFileName(), albumFolderName (c.artist, c.album));
        EXPECT_TRUE (destination.isDirectory());
        EXPECT_LE (destination.getFileName().getNumBytesAsUTF8(), 255u);
        const auto made = root.findChildFiles (juce::File::findDirectories, false);
        ASSERT_EQ (made.size(), 1);
        EXPECT_EQ (made[0], destination);
        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].text, "\"" + destination.getFullPathName() + "\" does not exist. Create it ?");
    }
}
