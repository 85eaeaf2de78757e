// The album-folder step on Next from the album page: the folder name, the two questions and what each answer
// leaves behind.
#include "support/TestSupport.h"
#include "support/WizardFixture.h"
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

TEST (AlbumFolderStep, EveryAnswerOnEveryKindOfPath)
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
        Wizard w;
        const auto root = w.temp.folder.getChildFile ("root");
        ASSERT_TRUE (root.createDirectory());
        const auto albumFolder = root.getChildFile (c.folderName);
        if (c.existing == Existing::folder)
            ASSERT_TRUE (albumFolder.createDirectory());
        if (c.existing == Existing::file)
            ASSERT_TRUE (albumFolder.replaceWithText ("x"));

        w.model().setRootDir (root.getFullPathName());
        w.model().setDestDir (w.temp.folder.getFullPathName()); // what an earlier run chose
        w.model().setArtist (c.artist);
        w.model().setAlbum (c.album);
        w.frame->showPage (2);
        if (c.question != Question::none)
            prompts.answer (c.answer);
        if (c.error)
            prompts.answer (0);

        w.next();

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
            EXPECT_EQ (e.text, "Can't create directory !");
        }

        EXPECT_EQ (currentPageIndex, c.goesOn ? 3 : 2);
        EXPECT_EQ (w.model().getDestDir(), c.intoAlbumFolder ? path : root.getFullPathName());
        if (c.folderName.isNotEmpty())
            EXPECT_EQ (juce::File (path).isDirectory(), c.folderAfter);
        EXPECT_EQ (root.findChildFiles (juce::File::findFilesAndDirectories, false).size(),
                   (c.folderAfter || c.existing == Existing::file) ? 1 : 0)
            << "nothing else is made in the root";
        EXPECT_TRUE (w.temp.folder.getChildFile ("root").isDirectory()) << "never the root's parent";
    }
}

TEST (AlbumFolderStep, MissingParentsAreCreatedAndEachRunStartsFromTheRoot)
{
    ScriptedPrompts prompts;
    Wizard w;
    const auto root = w.temp.folder.getChildFile ("not/yet/there");
    w.model().setRootDir (root.getFullPathName());
    w.model().setArtist ("Band");
    w.model().setAlbum ("Live");
    w.frame->showPage (2);

    prompts.answer (yes);
    w.next();
    EXPECT_EQ (currentPageIndex, 3);
    EXPECT_TRUE (root.getChildFile ("Band - Live").isDirectory());
    EXPECT_EQ (w.model().getDestDir(), root.getChildFile ("Band - Live").getFullPathName());

    // Back and Next again: the folder now exists, and "no" leaves the root as the output folder.
    w.back();
    prompts.answer (no);
    w.next();
    ASSERT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (prompts.records[1].icon, Prompts::Icon::warning);
    EXPECT_EQ (currentPageIndex, 3);
    EXPECT_EQ (w.model().getDestDir(), root.getFullPathName());

    // With no album data at all the output folder is the root again, without a question.
    w.back();
    w.model().setDestDir (root.getChildFile ("Band - Live").getFullPathName());
    w.model().setArtist ({});
    w.model().setAlbum ({});
    w.next();
    EXPECT_EQ (prompts.records.size(), 2u);
    EXPECT_EQ (w.model().getDestDir(), root.getFullPathName());
}
