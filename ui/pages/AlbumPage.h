#pragma once

#include "ui/pages/Page.h"
#include "ui/widgets/ThumbnailComponent.h"

/** The album page: album, artist, year and genre, and the front and back cover images, which are dropped on the
    window (the frame hands a dropped image to setFrontCover or setBackCover). Every edit goes to the model at
    once; Reset clears everything. */
class AlbumPage : public Page, public juce::Button::Listener, public juce::TextEditor::Listener
{
public:
    explicit AlbumPage (AppModel* model);
    ~AlbumPage() override;

    void resized() override;
    /** Shown again: the editors and covers take the model's album data, which the track list's menu or the final
        page may have changed meanwhile. */
    void visibilityChanged() override;
    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    /** Reloads the editors and the covers from the model. */
    void refresh();

    /** Takes a dropped image file as the front (or back) cover; a path where no file exists is ignored. */
    void setFrontCover (const juce::String& path);
    void setBackCover (const juce::String& path);

    ThumbnailComponent& getFrontThumbnail() { return frontThumbnail; }
    ThumbnailComponent& getBackThumbnail() { return backThumbnail; }
    juce::Label& getFrontDropLabel() { return frontDropLabel; }
    juce::Label& getBackDropLabel() { return backDropLabel; }

private:
    void setCover (const juce::String& path, bool front);
    void showCover (const juce::File& file, bool front);

    juce::TextButton resetButton;
    juce::Label albumLabel { "albumLbl" }, artistLabel { "artistLbl" }, yearLabel { "yearLbl" },
        genreLabel { "styleLbl" };
    juce::TextEditor albumEditor { "album" }, artistEditor { "artist" }, yearEditor { "year" }, genreEditor { "genre" };
    juce::GroupComponent frontGroup { "artgroup" }, backGroup { "artgroup" };
    ThumbnailComponent frontThumbnail;
    juce::Label frontDropLabel { "draghere" };
    ThumbnailComponent backThumbnail;
    juce::Label backDropLabel { "draghere" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlbumPage)
};
