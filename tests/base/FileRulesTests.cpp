// The file rules: the free sibling name (the name itself when it is free, then numbered names in either form, cut
// to 255 bytes) and the copy or move that a stop request ends between chunks or a failure ends with its cause.
#include "support/TestSupport.h"
#include "base/FileRules.h"

#include <optional>

using namespace testing_support;

TEST (FirstFreeSibling, BothFormsCountOnPastTakenNames)
{
    const struct
    {
        const char* what;
        juce::String stem, extension;
        SiblingNumbering numbering;
        juce::StringArray taken;
        juce::String expected;
    } cases[] = {
        { "free", "Track3", ".wav", SiblingNumbering::bracketed, {}, "Track3.wav" },
        { "taken", "Track3", ".wav", SiblingNumbering::bracketed, { "Track3.wav" }, "Track3(2).wav" },
        { "two taken",
          "Track3",
          ".wav",
          SiblingNumbering::bracketed,
          { "Track3.wav", "Track3(2).wav" },
          "Track3(3).wav" },
        { "a numbered stem counts on",
          "Song(2)",
          ".wav",
          SiblingNumbering::bracketed,
          { "Song(2).wav" },
          "Song(3).wav" },
        { "brackets without a number",
          "Live (take)",
          ".wav",
          SiblingNumbering::bracketed,
          { "Live (take).wav" },
          "Live (take)(2).wav" },
        { "a folder takes the name too",
          "Track3",
          ".wav",
          SiblingNumbering::bracketed,
          { "Track3.wav/" },
          "Track3(2).wav" },
        { "other extension is no clash", "Song", ".wav", SiblingNumbering::bracketed, { "Song.flac" }, "Song.wav" },
        { "spaced", "a", ".wav", SiblingNumbering::spaced, { "a.wav" }, "a (2).wav" },
        { "spaced, two taken", "a", ".wav", SiblingNumbering::spaced, { "a.wav", "a (2).wav" }, "a (3).wav" },
        { "spaced never counts on", "a (2)", ".wav", SiblingNumbering::spaced, { "a (2).wav" }, "a (2) (2).wav" },
        // Names that File::getChildFile would take for a home folder or a path stay in the folder.
        { "a stem beginning with ~", "~", ".flac", SiblingNumbering::spaced, {}, "~.flac" },
        { "taken, beginning with ~", "~x", "", SiblingNumbering::spaced, { "~x" }, "~x (2)" },
        { "a stem beginning with ..", "..x", ".wav", SiblingNumbering::bracketed, { "..x.wav" }, "..x(2).wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;

        for (const auto& name : c.taken)
        {
            const juce::File inFolder (temp.folder.getFullPathName() + "/" + name.trimCharactersAtEnd ("/"));

            if (name.endsWithChar ('/'))
                ASSERT_TRUE (inFolder.createDirectory());
            else
                ASSERT_TRUE (inFolder.replaceWithText ("taken"));
        }

        const auto free = firstFreeSibling (temp.folder, c.stem, c.extension, c.numbering);
        EXPECT_EQ (free.getParentDirectory(), temp.folder);
        EXPECT_EQ (free.getFileName(), c.expected);
    }
}

TEST (FirstFreeSibling, NumberedNamesKeepTheirNumberWithinTheLongestName)
{
    TempFolder temp;
    const auto stem = juce::String::repeatedString ("x", 300);
    const auto taken = firstFreeSibling (temp.folder, stem, ".wav", SiblingNumbering::bracketed);
    EXPECT_EQ (taken.getFileName().getNumBytesAsUTF8(), 255u);
    ASSERT_TRUE (taken.create().wasOk()); // replaceWithText would need a longer name for its temporary file

    for (auto numbering : { SiblingNumbering::bracketed, SiblingNumbering::spaced })
    {
        const auto next = firstFreeSibling (temp.folder, stem, ".wav", numbering);
        EXPECT_EQ (next.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_TRUE (next.getFileName().endsWith (numbering == SiblingNumbering::bracketed ? "(2).wav" : " (2).wav"));
        EXPECT_FALSE (next.exists());
    }
}

TEST (CopyOrMoveFile, AStopBetweenChunksLeavesTheTargetAndTheSourceAsTheyWere)
{
    const struct
    {
        const char* what;
        bool move;
        int stopAtLook; // 1: before the work begins
    } cases[] = {
        { "copy stopped after two chunks", false, 3 },
        { "copy stopped before it begins", false, 1 },
        { "move stopped before it begins", true, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        const auto source = temp.file ("source.bin"), target = temp.file ("target.bin");
        juce::MemoryBlock data (1 << 20);
        for (size_t i = 0; i < data.getSize(); ++i)
            data[i] = (char) (i * 7);
        ASSERT_TRUE (source.replaceWithData (data.getData(), data.getSize()));
        ASSERT_TRUE (target.replaceWithText ("old"));

        int looks = 0;
        EXPECT_FALSE (copyOrMoveFile (source, target, c.move, [&] { return ++looks >= c.stopAtLook; }));
        EXPECT_EQ (looks, c.stopAtLook) << "no look after the stop";
        EXPECT_EQ (target.loadFileAsString(), "old");
        juce::MemoryBlock kept;
        ASSERT_TRUE (source.loadFileAsData (kept));
        EXPECT_EQ (kept, data);
        EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2)
            << "no partial copy is left";
    }

    // Never stopped, the copy is whole.
    TempFolder temp;
    const auto source = temp.file ("a.bin"), target = temp.file ("b.bin");
    ASSERT_TRUE (source.replaceWithText (juce::String::repeatedString ("x", 300000)));
    int looks = 0;
    EXPECT_TRUE (copyOrMoveFile (source, target, false, [&] { return ++looks < 0; }));
    EXPECT_TRUE (target.hasIdenticalContentTo (source));
    EXPECT_GE (looks, 5) << "one look before the work and one per chunk";
}

TEST (CopyOrMoveFile, AFailureKeepsTheTargetAndTheSourceAndNamesItsCause)
{
    TempFolder temp;
    juce::MemoryBlock data (300000);
    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) (i * 13);

    const struct
    {
        const char* what;
        juce::String targetName;
        juce::int64 sizeLimit; // 0: none
        bool sourceMissing;
        const char* cause;
        bool alsoMove; // a move within the file system is a rename, which no size limit stops
    } cases[] = {
        { "a name one byte past the longest", juce::String::repeatedString ("n", 256), 0, false, "file name too long",
          true },
        { "a folder that is not there", "missing/target.bin", 0, false, "file or folder not found", true },
        { "a file-size limit below the copy", "target.bin", 100000, false, "file too large", false },
        { "a source that is gone", "target.bin", 0, true, "file or folder not found", true },
    };

    for (auto& c : cases)
        for (const bool move : { false, true })
        {
            if (move && ! c.alsoMove)
                continue;

            SCOPED_TRACE (juce::String (c.what) + (move ? ", move" : ", copy"));
            const auto source = temp.file ("source.bin"), target = temp.folder.getChildFile (c.targetName);
            ASSERT_TRUE (source.replaceWithData (data.getData(), data.getSize()));
            if (c.sourceMissing)
                ASSERT_TRUE (source.deleteFile());
            if (target.getParentDirectory() == temp.folder && c.targetName.length() < 256)
                ASSERT_TRUE (target.replaceWithText ("old"));

            juce::Result result = juce::Result::ok();
            {
                std::optional<FileSizeLimit> limit;
                if (c.sizeLimit > 0)
                    limit.emplace (c.sizeLimit);
                result = copyOrMoveFile (source, target, move);
            }

            EXPECT_TRUE (result.failed());
            EXPECT_EQ (result.getErrorMessage(), c.cause);

            if (! c.sourceMissing)
            {
                juce::MemoryBlock kept;
                ASSERT_TRUE (source.loadFileAsData (kept));
                EXPECT_EQ (kept, data) << "the source stays whole";
            }

            if (target.existsAsFile())
                EXPECT_EQ (target.loadFileAsString(), "old");

            for (const auto& child : juce::RangedDirectoryIterator (temp.folder, false, "*", juce::File::findFiles))
                EXPECT_FALSE (isStagingFile (child.getFile())) << "no partial copy is left";
        }
}
