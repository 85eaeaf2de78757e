#include "shell/MainWindow.h"
#include "shell/SulcoraApplication.h"
#include "ui/WizardFrame.h"

MainWindow::MainWindow() : juce::DocumentWindow (SulcoraApplication::applicationName, juce::Colours::lightgrey, 0, true)
{
    setOpaque (true);
    setVisible (true);
    // The window owns the frame and deletes it; the window is not resized to fit it.
    setContentOwned (new WizardFrame (this), false);
    setUsingNativeTitleBar (true);
    setResizable (false, false);
}

void MainWindow::closeButtonPressed()
{
    // Quits without a prompt, whatever page or capture state the wizard is in.
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void MainWindow::finishAudioBeforeQuit()
{
    if (auto* frame = dynamic_cast<WizardFrame*> (getContentComponent()))
        frame->finishAudioBeforeQuit();
}
