#include "ui/pages/Page2.h"

Page2::Page2 (AppModel* m, juce::ActionListener* frame) : Page ("Page2", m), trackList ("trackList", m)
{
    addAndMakeVisible (trackList);
    if (frame != nullptr)
        addActionListener (frame);
}

Page2::~Page2()
{
    removeAllActionListeners();
}

void Page2::resized()
{
    trackList.setBounds (15, 88, 210, 110);
}

void Page2::updateNewCaptureButton()
{
}
