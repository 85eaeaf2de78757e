#pragma once

#include <JuceHeader.h>

class MainDialog;

/** The application object: one instance, one main window holding the wizard frame. */
class MyJUCEApplication : public juce::JUCEApplication
{
public:
    MyJUCEApplication();
    ~MyJUCEApplication() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    static const char* const applicationName;
    static const char* const applicationVersion;

private:
    std::unique_ptr<MainDialog> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyJUCEApplication)
};
