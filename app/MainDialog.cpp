#include "MainDialog.h"
#include "MyJUCEApplication.h"
#include "ui/MainComponent.h"

MainDialog::MainDialog() : juce::DocumentWindow (MyJUCEApplication::applicationName, juce::Colours::lightgrey, 0, true)
{
    setOpaque (true);
    setVisible (true);
    // The window owns the frame and deletes it; the window is not resized to fit it.
    setContentOwned (new MainComponent (this), false);
    setUsingNativeTitleBar (true);
    setResizable (false, false);
}

void MainDialog::closeButtonPressed()
{
    // Quits without a prompt, whatever page or capture state the wizard is in.
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
