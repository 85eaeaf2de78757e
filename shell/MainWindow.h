#pragma once

#include <JuceHeader.h>

/** The main window: a native title bar without buttons, the wizard frame as its content. */
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow();

    /** A close request from the window system quits at once, without a prompt. */
    void closeButtonPressed() override;

    /** Before the application quits: the wizard stops its audio and lets the track files being written finish. */
    void finishAudioBeforeQuit();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
