/*
 * Runs the application from the first window to the end of the message loop. initialise() installs
 * the look and feel before it builds the window, and shutdown() undoes both in reverse. A quit
 * request goes through systemRequestedQuit() to the QuitWhenIdle member, which either quits on the
 * spot or cancels the modal components and leaves the rest to its timer.
 */
#include "MyJUCEApplication.h"
#include "MainDialog.h"

const char* const MyJUCEApplication::applicationName = "Norvale Sulcora";
const char* const MyJUCEApplication::applicationVersion = "1.0";

//==============================================================================
QuitWhenIdle::QuitWhenIdle (std::function<void()> f) : quitFunction (std::move (f)) {}

QuitWhenIdle::~QuitWhenIdle()
{
    stopTimer();
}

void QuitWhenIdle::request()
{
    auto* modal = juce::ModalComponentManager::getInstance();

    // A repeated request never takes this branch, since pending stays set: it cancels the modal
    // components again and restarts the idle count.
    if (! pending && modal->getNumModalComponents() == 0)
    {
        pending = true;
        quitFunction();
        return;
    }

    pending = true;
    idleTicks = 0;
    modal->cancelAllModalComponents();
    startTimer (tickMs);
}

void QuitWhenIdle::timerCallback()
{
    auto* modal = juce::ModalComponentManager::getInstance();

    // A step that goes on after its box was cancelled may open the next one: cancel that too.
    if (modal->getNumModalComponents() > 0)
    {
        modal->cancelAllModalComponents();
        idleTicks = 0;
        return;
    }

    // With 50 ms ticks and a limit of 250 ms, the fifth tick in a row without a modal component
    // quits (5 * 50 = 250).
    if (++idleTicks * tickMs >= idleMsBeforeQuit)
    {
        stopTimer();
        quitFunction();
    }
}

//==============================================================================
MyJUCEApplication::MyJUCEApplication() = default;
MyJUCEApplication::~MyJUCEApplication() = default;

void MyJUCEApplication::initialise (const juce::String&)
{
    static juce::LookAndFeel_V2 lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    mainWindow = std::make_unique<MainDialog>();
    mainWindow->centreWithSize (435, 380);
    mainWindow->toFront (true);
}

void MyJUCEApplication::shutdown()
{
    // Deleting the window deletes the wizard frame, which stops the audio and deletes its pages before its model.
    mainWindow = nullptr;
    // Cleared only after the window is gone, and before the static object it points to is
    // destroyed at exit.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

const juce::String MyJUCEApplication::getApplicationName()
{
    return applicationName;
}
const juce::String MyJUCEApplication::getApplicationVersion()
{
    return applicationVersion;
}
bool MyJUCEApplication::moreThanOneInstanceAllowed()
{
    return false;
}
void MyJUCEApplication::anotherInstanceStarted (const juce::String&) {}

void MyJUCEApplication::systemRequestedQuit()
{
    quitWhenIdle.request();
}
