#include "support/TestSupport.h"
#include "base/Prompts.h"

using namespace testing_support;

// The production form of the prompts: real JUCE alert windows under the display, found while their modal loop runs
// and answered by clicking their buttons.

namespace
{
    void expectAlert (const AlertRecord& seen, const juce::String& title, const juce::String& text,
                      juce::MessageBoxIconType icon, const juce::StringArray& buttons)
    {
        EXPECT_EQ (seen.title, title);
        EXPECT_EQ (seen.text, text);
        EXPECT_EQ (seen.icon, icon);
        EXPECT_EQ (seen.buttons, buttons);
    }

    /** A worker that shows the error box, as the converters do from their threads. */
    struct ReportingThread : public juce::Thread
    {
        explicit ReportingThread (const juce::String& m) : juce::Thread ("reporting"), message (m) {}
        ~ReportingThread() override { stopThread (10000); }

        void run() override
        {
            showErrorMessage (message);
            returned = true;
        }

        juce::String message;
        std::atomic<bool> returned { false };
    };
}

TEST (AlertWindows, ErrorBoxIsAWarningTitledSulcoraErrorWithOneLowerCaseOk)
{
    AlertPresser presser;
    presser.press ("ok");
    showErrorMessage ("The file could not be written");

    ASSERT_EQ (presser.seen.size(), 1u);
    expectAlert (presser.seen[0], "Sulcora : Error", "The file could not be written",
                 juce::MessageBoxIconType::WarningIcon, { "ok" });
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (AlertWindows, JucePromptsShowTheGivenTitleTextIconAndButtonsAndReturnThePressedOne)
{
    JucePrompts prompts;

    {
        AlertPresser presser;
        presser.press ("ok");
        prompts.showMessage (Prompts::Icon::info, "Success", "All Files have been deleted sucessfully", "ok");
        ASSERT_EQ (presser.seen.size(), 1u);
        expectAlert (presser.seen[0], "Success", "All Files have been deleted sucessfully",
                     juce::MessageBoxIconType::InfoIcon, { "ok" });
    }

    const std::pair<const char*, bool> okCancelCases[] = { { "ok", true }, { "cancel", false } };

    for (auto [button, expected] : okCancelCases)
    {
        AlertPresser presser;
        presser.press (button);
        EXPECT_EQ (
            prompts.showOkCancel (Prompts::Icon::question, "Quit", "Do you really want to quit?", "ok", "cancel"),
            expected)
            << button;
        ASSERT_EQ (presser.seen.size(), 1u);
        expectAlert (presser.seen[0], "Quit", "Do you really want to quit?", juce::MessageBoxIconType::QuestionIcon,
                     { "ok", "cancel" });
    }

    const std::pair<const char*, int> yesNoCancelCases[] = { { "yes", 1 }, { "no", 2 }, { "cancel", 0 } };

    for (auto [button, expected] : yesNoCancelCases)
    {
        AlertPresser presser;
        presser.press (button);
        EXPECT_EQ (
            prompts.showYesNoCancel (Prompts::Icon::warning, "Save", "Save the track list?", "yes", "no", "cancel"),
            expected)
            << button;
        ASSERT_EQ (presser.seen.size(), 1u);
        expectAlert (presser.seen[0], "Save", "Save the track list?", juce::MessageBoxIconType::WarningIcon,
                     { "yes", "no", "cancel" });
    }
}

TEST (AlertWindows, ErrorBoxFromAWorkerThreadReturnsWhenClosed)
{
    AlertPresser presser;
    ReportingThread worker ("from the worker");
    bool returnedBeforeClose = true;
    presser.press ("ok",
                   [&]
                   {
                       returnedBeforeClose = worker.returned;
                       return true;
                   });
    worker.startThread();

    EXPECT_TRUE (pumpUntil ([&] { return worker.returned.load(); }));
    ASSERT_EQ (presser.seen.size(), 1u);
    expectAlert (presser.seen[0], "Sulcora : Error", "from the worker", juce::MessageBoxIconType::WarningIcon,
                 { "ok" });
    EXPECT_FALSE (returnedBeforeClose);
}

TEST (AlertWindows, AWorkerAskedToExitStopsWaitingForTheErrorBox)
{
    AlertPresser presser;
    ReportingThread worker ("while cancelling");
    auto askedAt = juce::Time::getMillisecondCounter();
    bool asked = false, returnedBeforeClose = false;

    // Once the box is up, the worker is asked to exit (as Cancel of a progress window does); the box is closed
    // only after the worker has returned, or after a generous time if it never does.
    presser.press ("ok",
                   [&]
                   {
                       if (! asked)
                       {
                           asked = true;
                           askedAt = juce::Time::getMillisecondCounter();
                           worker.signalThreadShouldExit();
                       }

                       returnedBeforeClose = worker.returned;
                       return returnedBeforeClose || juce::Time::getMillisecondCounter() - askedAt > 5000;
                   });
    worker.startThread();

    EXPECT_TRUE (pumpUntil ([&] { return ! presser.seen.empty() && worker.returned.load(); }, 10000));
    EXPECT_TRUE (returnedBeforeClose);
    EXPECT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
}
