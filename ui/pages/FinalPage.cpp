#include "ui/pages/FinalPage.h"

FinalPage::FinalPage (AppModel* m, juce::ActionListener* listener) : Page ("FinalPage", m)
{
    if (listener != nullptr)
        addActionListener (listener);
}

FinalPage::~FinalPage()
{
    removeAllActionListeners();
}

void FinalPage::resized()
{
}

void FinalPage::refreshCaptions()
{
}
