#include "ui/pages/AlbumPage.h"
#include "app/AppModel.h"

AlbumPage::AlbumPage (AppModel* m) : Page ("AlbumPage", m) {}

AlbumPage::~AlbumPage() = default;

void AlbumPage::resized() {}

void AlbumPage::setFrontCover (const juce::String& path)
{
    const juce::File file (path);
    if (file.existsAsFile())
        model->setFrontCover (file);
}

void AlbumPage::setBackCover (const juce::String& path)
{
    const juce::File file (path);
    if (file.existsAsFile())
        model->setBackCover (file);
}
