#include "MainDialog.h"
#include "MyJUCEApplication.h"
#include "ui/MainComponent.h"

MainDialog::MainDialog()
    : juce::DocumentWindow (MyJUCEApplication::applicationName, juce::Colours::lightgrey, 0, true)
{
    setOpaque (true);
    setVisible (true);
    setContentOwned (new MainComponent (this), false);
    setUsingNativeTitleBar (true);
    setResizable (false, false);
}

void MainDialog::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
