// A quit requested while a modal loop runs waits until the loops have ended, instead of leaving them spinning.
#include "support/TestSupport.h"
#include "shell/SulcoraApplication.h"

using namespace testing_support;

namespace
{
    /** A worker that runs until it is asked to stop. */
    struct EndlessWorker : public juce::ThreadWithProgressWindow
    {
        EndlessWorker() : juce::ThreadWithProgressWindow ("Working", true, true, 10000, "Cancel") {}
        void run() override
        {
            while (! threadShouldExit())
                wait (5);
            stopped = true;
        }
        std::atomic<bool> stopped { false };
    };

    /** A quit that records whether a modal loop was still running when it came. */
    struct QuitProbe
    {
        int quits = 0;
        bool inLoop = false, loopRunningAtQuit = true;
        QuitWhenIdle quitter { [this]
                               {
                                   ++quits;
                                   loopRunningAtQuit = inLoop;
                               } };
    };
}

TEST (QuitWhenIdle, QuitsAtOnceWithoutModalLoop)
{
    int quits = 0;
    QuitWhenIdle quitter ([&] { ++quits; });
    quitter.request();
    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (quitter.isPending());
}

TEST (QuitWhenIdle, EndsAProgressWindowAndItsWorkerFirst)
{
    QuitProbe probe;
    EndlessWorker worker;
    juce::Timer::callAfterDelay (300, [&] { probe.quitter.request(); });
    probe.inLoop = true;
    const auto started = juce::Time::getMillisecondCounter();
    worker.runThread();
    probe.inLoop = false;

    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
    EXPECT_TRUE (worker.stopped);
    EXPECT_TRUE (pumpUntil ([&] { return probe.quits == 1; }, 3000));
    EXPECT_FALSE (probe.loopRunningAtQuit);
}

TEST (QuitWhenIdle, EndsAnAlertAndTheNextOneItsCallerOpens)
{
    QuitProbe probe;
    int boxesOpened = 0;
    JucePrompts prompts;

    juce::Timer::callAfterDelay (300, [&] { probe.quitter.request(); });
    probe.inLoop = true;
    // The caller goes on after its first box and opens a second one: that one is cancelled too.
    for (int i = 0; i < 2; ++i)
    {
        ++boxesOpened;
        EXPECT_FALSE (prompts.showOkCancel (Prompts::Icon::info, "Quit Sulcora", "Are you sure you want to quit ?",
                                            "ok", "cancel"));
    }
    probe.inLoop = false;

    EXPECT_EQ (boxesOpened, 2);
    EXPECT_TRUE (pumpUntil ([&] { return probe.quits == 1; }, 3000));
    EXPECT_FALSE (probe.loopRunningAtQuit);
}
