#pragma once

#include <JuceHeader.h>

class AppModel;

/** The wizard frame: owns the model and the seven pages, with Back, Next, Cancel and Help. */
class MainComponent : public juce::Component
{
public:
    explicit MainComponent (juce::DocumentWindow* window);
    ~MainComponent() override;

    AppModel& getModel() { return *model; }

private:
    juce::DocumentWindow* mainWindow = nullptr;
    std::unique_ptr<AppModel> model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
