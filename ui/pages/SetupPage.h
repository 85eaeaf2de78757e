#pragma once

#include "ui/pages/Page.h"

/** The capture-setup page: capture folder, audio device and phono preamplifier. */
class SetupPage : public Page
{
public:
    explicit SetupPage (AppModel* model);
    ~SetupPage() override;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupPage)
};
