#pragma once

#include "ui/pages/Page.h"

/** The capture-setup page: the capture folder with a button to choose another, the audio device dialog and
    whether a phono preamplifier is used. Every choice goes to the model at once. */
class SetupPage : public Page, public juce::Button::Listener
{
public:
    explicit SetupPage (AppModel* model);
    ~SetupPage() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The device panel of the device dialog; it is not a child of the page and keeps its state between
        openings. */
    juce::AudioDeviceSelectorComponent& getDeviceSelector() { return *deviceSelector; }

    static constexpr int radioGroup = 1234;

private:
    void chooseFolder();
    void showDeviceDialog();

    juce::GroupComponent group { "group" };
    juce::Label folderLabel { "folderLabel" };
    juce::Label preAmpLabel { "preAmpLabel" };
    juce::TextEditor folderEditor;
    juce::TextButton devicesButton, browseButton;
    juce::ToggleButton preampYesButton, preampNoButton;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupPage)
};
