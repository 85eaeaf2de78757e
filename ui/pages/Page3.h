#pragma once

#include "ui/pages/Page.h"

/** The format page: the output format of the encode step and its options. */
class Page3 : public Page
{
public:
    explicit Page3 (AppModel* model);
    ~Page3() override;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page3)
};
