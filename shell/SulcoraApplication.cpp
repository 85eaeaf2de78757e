#include "shell/SulcoraApplication.h"
#include "shell/MainWindow.h"

const char* const SulcoraApplication::applicationName = "Norvale Sulcora";
const char* const SulcoraApplication::applicationVersion = "1.0";

//==============================================================================
QuitWhenIdle::QuitWhenIdle (std::function<void()> f) : quitFunction (std::move (f)) {}

QuitWhenIdle::~QuitWhenIdle()
{
    stopTimer();
}

void QuitWhenIdle::request()
{
    auto* modal = juce::ModalComponentManager::getInstance();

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

    if (++idleTicks * tickMs >= idleMsBeforeQuit)
    {
        stopTimer();
        quitFunction();
    }
}

//==============================================================================
SulcoraApplication::SulcoraApplication() = default;
SulcoraApplication::~SulcoraApplication() = default;

void SulcoraApplication::initialise (const juce::String&)
{
    static juce::LookAndFeel_V2 lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    mainWindow = std::make_unique<MainWindow>();
    mainWindow->centreWithSize (435, 380);
    mainWindow->toFront (true);
}

void SulcoraApplication::shutdown()
{
    // Deleting the window deletes the wizard frame, which stops the audio and deletes its pages before its model.
    mainWindow = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

const juce::String SulcoraApplication::getApplicationName()
{
    return applicationName;
}
const juce::String SulcoraApplication::getApplicationVersion()
{
    return applicationVersion;
}
bool SulcoraApplication::moreThanOneInstanceAllowed()
{
    return false;
}
void SulcoraApplication::anotherInstanceStarted (const juce::String&) {}

void SulcoraApplication::systemRequestedQuit()
{
    quitWhenIdle.request();
}

void SulcoraApplication::quitAfterRecording()
{
    if (mainWindow != nullptr)
        mainWindow->finishAudioBeforeQuit();

    juce::JUCEApplication::quit();
}
