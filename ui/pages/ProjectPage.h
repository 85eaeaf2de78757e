#pragma once

#include "ui/pages/Page.h"

/** The first wizard page: the choice between recording records and converting existing files. */
class ProjectPage : public Page
{
public:
    explicit ProjectPage (AppModel* model);
    ~ProjectPage() override;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectPage)
};
