#pragma once

#include "ui/pages/Page.h"

/** The capture page: level meters, test, calibration and the recording itself. */
class Page1 : public Page
{
public:
    explicit Page1 (AppModel* model);
    ~Page1() override;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page1)
};
