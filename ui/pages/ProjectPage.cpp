#include "ui/pages/ProjectPage.h"
#include "app/AppModel.h"

ProjectPage::ProjectPage (AppModel* m) : Page ("ProjectPage", m)
{
    projectTypeLabel.setText (model->translate ("What do you want to do ?"), juce::dontSendNotification);
    addAndMakeVisible (projectTypeLabel);

    homeLabel.setText (
        model->translate ("Welcome to the Sulcora Wizard which will guide you through the ripping process."),
        juce::dontSendNotification);
    homeLabel.setFont (homeLabel.getFont().withHeight (13.0f).boldened());
    addAndMakeVisible (homeLabel);

    ripButton.setButtonText (model->translate ("Rip Vinyls"));
    ripButton.setName (ripButton.getButtonText());
    ripButton.setRadioGroupId (radioGroup);
    addAndMakeVisible (ripButton);
    // Switched on before the page listens: building the page does not write the project type.
    ripButton.setToggleState (true, juce::dontSendNotification);
    ripButton.addListener (this);

    encodeButton.setButtonText (model->translate ("Encode files"));
    encodeButton.setName (encodeButton.getButtonText());
    encodeButton.setRadioGroupId (radioGroup);
    addAndMakeVisible (encodeButton);
    encodeButton.addListener (this);
}

ProjectPage::~ProjectPage() = default;

void ProjectPage::resized()
{
    homeLabel.setBounds (40, 70, 360, 50);
    projectTypeLabel.setBounds (60, 130, 320, 50);
    ripButton.setBounds (180, 170, 80, 25);
    encodeButton.setBounds (180, 200, 120, 25);
}

void ProjectPage::buttonClicked (juce::Button* button)
{
    // The radio pair also reports the button it turns off; the type follows the one that is on.
    if (button == &ripButton || button == &encodeButton)
        model->setProjectType (encodeButton.getToggleState() ? ProjectType::encodeFiles : ProjectType::ripVinyls);
}
