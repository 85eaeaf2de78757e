#include "ui/pages/FinalPage.h"
#include "app/AppModel.h"
#include "ui/WizardFrame.h"

namespace
{
    constexpr int albumPageIndex = 2, trackPageIndex = 4;

    const char* const ripQuestion = "Do you wish to do a new capture ?";
    const char* const ripButton = "Do new capture";
    const char* const encodeQuestion = "Do you wish to encode more ?";
    const char* const encodeButton = "Encode again";
}

FinalPage::FinalPage (AppModel* m, juce::ActionListener* listener) : Page ("FinalPage", m)
{
    // The capture wording is a starting value; refreshCaptions replaces it when the project
    // encodes files.
    questionLabel.setText (tr (ripQuestion), juce::dontSendNotification);
    addAndMakeVisible (questionLabel);

    startOverButton.setName (tr (ripButton));
    startOverButton.setButtonText (tr (ripButton));
    startOverButton.setTooltip (tr ("Start over again"));
    startOverButton.addListener (this);
    addAndMakeVisible (startOverButton);

    if (listener != nullptr)
        addActionListener (listener);
}

FinalPage::~FinalPage()
{
    startOverButton.removeListener (this);
    removeAllActionListeners();
}

void FinalPage::resized()
{
    questionLabel.setBounds (60, 75, 320, 50);
    startOverButton.setBounds (140, 135, 160, 25);
}

void FinalPage::refreshCaptions()
{
    const bool encoding = model->getProjectType() == ProjectType::encodeFiles;
    questionLabel.setText (tr (encoding ? encodeQuestion : ripQuestion), juce::dontSendNotification);
    startOverButton.setButtonText (tr (encoding ? encodeButton : ripButton));
}

void FinalPage::buttonClicked (juce::Button* button)
{
    if (button != &startOverButton)
        return;

    if (model->getProjectType() == ProjectType::encodeFiles)
    {
        // A new run on other files: the album data goes with the list; the files themselves stay where they are.
        model->clearAlbumData();
        model->clearTracks();
        jumpToPage (trackPageIndex, *this);
        return;
    }

    // A new recording of the same album: its data and covers stay.
    model->resetProject();
    jumpToPage (albumPageIndex, *this);
}
