#pragma once

#include <JuceHeader.h>
#include <functional>

class MainWindow;

/** Ends the message loop once no modal loop runs any more. JUCE's quit inside a modal loop leaves that loop
    spinning (a progress window waits for a timer that is then never delivered), so a quit requested while an
    alert or a progress window is up first cancels the modal components, lets their loops and workers wind down,
    and only then quits. Without a modal component it quits at once. */
class QuitWhenIdle : private juce::Timer
{
public:
    explicit QuitWhenIdle (std::function<void()> quitFunction);
    ~QuitWhenIdle() override;

    void request();
    bool isPending() const { return pending; }

    /** How long no modal component must be seen before quitting: longer than a progress window's own timer. */
    static constexpr int idleMsBeforeQuit = 250;

private:
    void timerCallback() override;

    std::function<void()> quitFunction;
    bool pending = false;
    int idleTicks = 0;
    static constexpr int tickMs = 50;
};

//==============================================================================
/** The application object: one instance, one main window holding the wizard frame. */
class SulcoraApplication : public juce::JUCEApplication
{
public:
    SulcoraApplication();
    ~SulcoraApplication() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    /** A quit asked for by the window system (or a close request of the main window). */
    void systemRequestedQuit() override;

    static const char* const applicationName;
    static const char* const applicationVersion;

private:
    /** Quits once the track files being written are finished, or once the user chose to quit anyway. */
    void quitAfterRecording();

    std::unique_ptr<MainWindow> mainWindow;
    QuitWhenIdle quitWhenIdle { [this] { quitAfterRecording(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SulcoraApplication)
};
