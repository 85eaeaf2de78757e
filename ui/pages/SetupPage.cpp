#include "ui/pages/SetupPage.h"
#include "app/AppModel.h"
#include "base/Prompts.h"

SetupPage::SetupPage (AppModel* m) : Page ("SetupPage", m)
{
    group.setText (model->translate ("Capture Info"));
    // The frame is placed here because resized() does not touch it. It is a sibling of the
    // controls drawn inside it, so they all use page coordinates: the frame ends at y = 310, the
    // yes/no buttons at 293.
    group.setBounds (80, 120, 280, 190);
    addAndMakeVisible (group);

    for (auto* label : { &folderLabel, &preAmpLabel })
        label->setFont (label->getFont().withHeight (13.0f));

    folderLabel.setText (model->translate ("Tracks will be saved in the following folder:"),
                         juce::dontSendNotification);
    addAndMakeVisible (folderLabel);

    // Typing is blocked, so the text changes only through chooseFolder() and cannot drift from the
    // folder stored in the model.
    folderEditor.setReadOnly (true);
    folderEditor.setText (model->getRootDir(), false);
    addAndMakeVisible (folderEditor);

    browseButton.setButtonText ("...");
    browseButton.setName ("...");
    browseButton.setTooltip (model->translate ("Browse to select the directory in which capture files will be saved"));
    browseButton.addListener (this);
    addAndMakeVisible (browseButton);

    devicesButton.setButtonText (model->translate ("Audio device options"));
    devicesButton.setName (devicesButton.getButtonText());
    devicesButton.addListener (this);
    devicesButton.setTooltip (model->translate ("Select audio device to use for capture"));
    addAndMakeVisible (devicesButton);

    preAmpLabel.setText (model->translate ("Do you use a phono preAmp?"), juce::dontSendNotification);
    addAndMakeVisible (preAmpLabel);

    // The entries hold references, so the loop below sets up the page's own buttons, not copies.
    const struct
    {
        juce::ToggleButton& button;
        const char* text;
        const char* tooltip;
    } toggles[] = { { preampYesButton, "yes", "Click here to disable the RIAA emulation" },
                    { preampNoButton, "no", "Click here to enable the RIAA emulation" } };

    for (auto& t : toggles)
    {
        t.button.setButtonText (model->translate (t.text));
        t.button.setName (t.button.getButtonText());
        // Sharing a group id under one parent makes the buttons exclude each other: turning one on
        // turns the other off.
        t.button.setRadioGroupId (radioGroup);
        t.button.addListener (this);
        t.button.setTooltip (model->translate (t.tooltip));
        addAndMakeVisible (t.button);
    }

    // With the page already listening, the model gets the value it holds.
    (model->getPreamp() ? preampYesButton : preampNoButton).setToggleState (true, juce::sendNotification);

    // Two input and two output channels are both minimum and maximum, so only stereo can be
    // chosen. The flags after them hide the MIDI options, list channels as stereo pairs and put
    // the advanced settings behind a button.
    deviceSelector = std::make_unique<juce::AudioDeviceSelectorComponent> (model->getDeviceManager(), 2, 2, 2, 2, false,
                                                                           false, true, true);
}

SetupPage::~SetupPage() = default;

void SetupPage::resized()
{
    folderLabel.setBounds (103, 130, 240, 45);
    folderEditor.setBounds (110, 170, 200, 20);
    browseButton.setBounds (315, 170, 25, 20);
    devicesButton.setBounds (140, 210, 150, 22);
    preAmpLabel.setBounds (133, 235, 200, 40);
    preampYesButton.setBounds (175, 270, 50, 23);
    preampNoButton.setBounds (225, 270, 50, 23);
}

void SetupPage::buttonClicked (juce::Button* button)
{
    if (button == &browseButton)
        chooseFolder();
    else if (button == &devicesButton)
        showDeviceDialog();
    else if (button == &preampYesButton || button == &preampNoButton)
        // The radio pair also reports the button it turns off; the setting follows the one that is on.
        model->setPreamp (preampYesButton.getToggleState());
}

void SetupPage::chooseFolder()
{
    const auto folder = Prompts::get().chooseDirectory (model->translate ("Please select the capture destination"),
                                                        juce::File (model->getRootDir()));
    // An empty file means that no folder was chosen; the text field and both model directories
    // then keep their values.
    if (folder == juce::File())
        return;

    const auto path = folder.getFullPathName();
    folderEditor.setText (path, false);
    model->setRootDir (path);
    model->setDestDir (path);
}

void SetupPage::showDeviceDialog()
{
    deviceSelector->setVisible (true);
    // The dialog window takes its size from its content, so the panel needs a size before the
    // launch.
    deviceSelector->setSize (500, 400);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = model->translate ("Devices");
    options.dialogBackgroundColour = juce::Colours::lightgrey;
    // The page's unique_ptr stays the owner. Handing over ownership would let the closing dialog
    // delete a panel that the next opening uses again.
    options.content.setNonOwned (deviceSelector.get());
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;
    // Blocks until the dialog is closed, so the save below sees the user's final device choice.
    options.runModal();

    // However the dialog was closed, the device manager's state is what the next start restores.
    model->saveDeviceState();
}
