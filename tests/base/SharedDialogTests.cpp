#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "base/FileMovePair.h"

using namespace testing_support;

using SharedDialogTest = FreshSettingsTest;

//==============================================================================
TEST_F (SharedDialogTest, SaveElsewhereStartsAtTheTargetAndMovesTheSourceWhenConfirmed)
{
    enum class Answer
    {
        cancel,
        chooseFree,
        chooseTaken,
        chooseUnusable
    };

    const struct
    {
        const char* name;
        bool withSource, sourceExists;
        Answer answer;
        bool expectPath, sourceMoved;
    } cases[] = {
        { "cancel with a source", true, true, Answer::cancel, false, false },
        { "cancel without a source", false, false, Answer::cancel, false, false },
        { "confirm moves the source", true, true, Answer::chooseFree, true, true },
        { "confirm over a file the user agreed to replace", true, true, Answer::chooseTaken, true, true },
        { "confirm with a missing source moves nothing", true, false, Answer::chooseFree, true, false },
        { "confirm without a source", false, false, Answer::chooseFree, true, false },
        { "a failed move is a failure", true, true, Answer::chooseUnusable, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        const auto source = temp.file ("source.wav");
        const auto target = temp.file ("target.wav");
        const auto free = temp.file ("free.wav");
        const auto taken = temp.file ("taken.wav");
        const auto unusable = temp.file ("unusable.wav");
        target.replaceWithText ("in the way");
        taken.replaceWithText ("old");
        makeUndeletable (unusable);

        if (c.sourceExists)
            source.replaceWithText ("source");

        const juce::File chosen = c.answer == Answer::cancel        ? juce::File()
                                  : c.answer == Answer::chooseFree  ? free
                                  : c.answer == Answer::chooseTaken ? taken
                                                                    : unusable;

        ScriptedPrompts prompts;
        prompts.answerFile (chosen);
        const bool moveFails = c.answer == Answer::chooseUnusable;
        if (moveFails)
            prompts.answer (0);
        FileMovePair pair = c.withSource ? FileMovePair (source, target) : FileMovePair (target);
        const auto result = pair.chooseOtherTarget();

        // A move that fails says why.
        ASSERT_EQ (prompts.records.size(), moveFails ? 2u : 1u);
        if (moveFails)
            EXPECT_EQ (prompts.records[1].text,
                       "An error occured when trying to move the track\na folder has that name");
        EXPECT_EQ (prompts.records[0].kind, "save");
        EXPECT_EQ (prompts.records[0].title, "Save elsewhere");
        EXPECT_EQ (prompts.records[0].start, target);
        EXPECT_EQ (prompts.records[0].patterns, "");

        EXPECT_EQ (result, c.expectPath ? chosen.getFullPathName() : juce::String());
        EXPECT_EQ (pair.target, c.answer == Answer::cancel ? target : chosen);
        EXPECT_EQ (target.loadFileAsString(), "in the way");
        EXPECT_EQ (source.existsAsFile(), c.sourceExists && ! c.sourceMoved);

        if (c.sourceMoved)
        {
            EXPECT_EQ (chosen.loadFileAsString(), "source");
        }
        else if (c.answer == Answer::chooseTaken)
        {
            EXPECT_EQ (taken.loadFileAsString(), "old");
        }
    }
}

TEST_F (SharedDialogTest, ErrorBoxIsTheFixedWarningWithOneOkButtonAlsoWithALanguageFile)
{
    const ScopedLanguage lang ("err", "\"Sulcora : Error\" = \"Fehler\"\n\"ok\" = \"gut\"\n");
    const AppModel model;
    ASSERT_EQ (model.translate ("ok"), "gut");

    ScriptedPrompts prompts;
    prompts.answer (0);
    showErrorMessage ("Something\nwent wrong");

    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].kind, "message");
    EXPECT_EQ (prompts.records[0].icon, Prompts::Icon::warning);
    EXPECT_EQ (prompts.records[0].title, "Sulcora : Error");
    EXPECT_EQ (prompts.records[0].text, "Something\nwent wrong");
    EXPECT_EQ (prompts.records[0].buttons, juce::StringArray ({ "ok" }));
}

TEST_F (SharedDialogTest, ErrorBoxFromAnotherThreadIsShownOnTheMessageThreadAndWaitsForIt)
{
    ScriptedPrompts prompts;
    prompts.answer (0);
    std::atomic<bool> shownOnMessageThread { false };
    prompts.onPrompt = [&] (const PromptRecord&)
    { shownOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread(); };

    std::atomic<bool> returned { false };
    std::thread worker (
        [&]
        {
            showErrorMessage ("from a worker");
            returned = true;
        });

    EXPECT_TRUE (pumpUntil ([&] { return returned.load(); }));
    worker.join();

    ASSERT_EQ (prompts.records.size(), 1u);
    EXPECT_EQ (prompts.records[0].text, "from a worker");
    EXPECT_TRUE (shownOnMessageThread);
}
