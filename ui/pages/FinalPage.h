#pragma once

#include "ui/pages/Page.h"

/** The last page: offers a new capture (Rip mode) or a new encoding run (Encode mode). It tells the frame to
    refresh its title and buttons with "REFRESH" after it switched pages itself. */
class FinalPage : public Page, public juce::ActionBroadcaster
{
public:
    FinalPage (AppModel* model, juce::ActionListener* listener);
    ~FinalPage() override;

    void resized() override;

    /** Sets the question and the button caption for the current project type. */
    void refreshCaptions();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FinalPage)
};
