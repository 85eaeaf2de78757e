#pragma once

#include "ui/pages/Page.h"

/** The album page: album data and the front and back cover images (which can be dropped on the window). */
class AlbumPage : public Page
{
public:
    explicit AlbumPage (AppModel* model);
    ~AlbumPage() override;

    void resized() override;

    /** Takes a dropped image file as the front (or back) cover; a path where no file exists is ignored. */
    void setFrontCover (const juce::String& path);
    void setBackCover (const juce::String& path);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlbumPage)
};
