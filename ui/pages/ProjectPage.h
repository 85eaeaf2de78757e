#pragma once

#include "ui/pages/Page.h"

/** The first wizard page: the choice between recording records ("Rip Vinyls") and converting existing files
    ("Encode files"). The choice goes to the model at once; Next reads it there. */
class ProjectPage : public Page, public juce::Button::Listener
{
public:
    explicit ProjectPage (AppModel* model);
    ~ProjectPage() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;

    static constexpr int radioGroup = 1235;

private:
    juce::Label homeLabel { "homeLabel" };
    juce::Label projectTypeLabel { "projectType" };
    juce::ToggleButton ripButton, encodeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectPage)
};
