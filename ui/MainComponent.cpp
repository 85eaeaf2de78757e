#include "MainComponent.h"
#include "app/AppModel.h"

MainComponent::MainComponent (juce::DocumentWindow* window) : mainWindow (window), model (std::make_unique<AppModel>())
{
    setSize (435, 380);
    if (mainWindow != nullptr)
        mainWindow->setName ("Sulcora -- Page 1 / 7");
}

MainComponent::~MainComponent() = default;
