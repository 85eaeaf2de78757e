#pragma once

#include "ui/pages/Page.h"

/** The last page: offers a new capture (Rip mode: back to the album page, album data kept) or a new encoding run
    (Encode mode: album data and track list emptied, back to the track page; no file is deleted). It tells the
    frame to refresh its title and buttons with "REFRESH" after it switched pages itself. */
class FinalPage : public Page, public juce::Button::Listener, public juce::ActionBroadcaster
{
public:
    FinalPage (AppModel* model, juce::ActionListener* listener);
    ~FinalPage() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Sets the question and the button caption for the current project type. */
    void refreshCaptions();

    juce::Label questionLabel { "final" };
    juce::TextButton startOverButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FinalPage)
};
