#include "MyJUCEApplication.h"
#include "MainDialog.h"

const char* const MyJUCEApplication::applicationName = "Norvale Sulcora";
const char* const MyJUCEApplication::applicationVersion = "1.0";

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
    mainWindow = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

const juce::String MyJUCEApplication::getApplicationName() { return applicationName; }
const juce::String MyJUCEApplication::getApplicationVersion() { return applicationVersion; }
bool MyJUCEApplication::moreThanOneInstanceAllowed() { return false; }
void MyJUCEApplication::anotherInstanceStarted (const juce::String&) {}

void MyJUCEApplication::systemRequestedQuit()
{
    // A quit requested while a modal loop runs (a progress window, an alert) first ends those loops: JUCE's own
    // quit only takes effect once the outermost loop returns.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    quit();
}
