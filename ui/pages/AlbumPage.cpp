#include "ui/pages/AlbumPage.h"
#include "app/AppModel.h"
#include "ui/widgets/CoverImage.h"

namespace
{
    // Each text serves twice: as the label's first content, and when showCover puts it back for a
    // missing cover.
    const char* const frontDropText = "Drag'n'drop\nfront cover\nhere";
    const char* const backDropText = "Drag'n'drop\nback cover\nhere";
}

AlbumPage::AlbumPage (AppModel* m) : Page ("AlbumPage", m)
{
    // Creation order is stacking order: each drop label lies over its thumbnail, which shows through once the
    // label's text is empty.
    frontGroup.setText (model->translate ("Front"));
    frontGroup.setBounds (90, 60, 100, 100);
    addAndMakeVisible (frontGroup);
    backGroup.setText (model->translate ("Back"));
    backGroup.setBounds (210, 60, 100, 100);
    addAndMakeVisible (backGroup);

    const struct
    {
        juce::Label& label;
        const char* text;
    } labels[] = {
        { albumLabel, "Album:" }, { artistLabel, "Artist:" }, { yearLabel, "Year:" }, { genreLabel, "Genre:" }
    };

    for (auto& l : labels)
    {
        l.label.setText (model->translate (l.text), juce::dontSendNotification);
        l.label.setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (l.label);
    }

    for (auto* editor : { &albumEditor, &artistEditor, &yearEditor, &genreEditor })
    {
        addAndMakeVisible (editor);
        // The listener is in place before refresh() first fills the editors, which is why refresh
        // must set their texts silently.
        editor->addListener (this);
    }

    resetButton.setButtonText (model->translate ("Reset"));
    resetButton.setName (resetButton.getButtonText());
    resetButton.setTooltip (model->translate ("Reset all fields, including covers"));
    resetButton.addListener (this);
    addAndMakeVisible (resetButton);

    const struct
    {
        ThumbnailComponent& thumbnail;
        juce::Label& label;
        const char* text;
        const char* tooltip;
    } covers[] = { { frontThumbnail, frontDropLabel, frontDropText,
                     "Drop the album's front cover from another window" },
                   { backThumbnail, backDropLabel, backDropText, "Drop the album's back cover from another window" } };

    for (auto& c : covers)
    {
        addAndMakeVisible (c.thumbnail);
        c.label.setText (model->translate (c.text), juce::dontSendNotification);
        c.label.setJustificationType (juce::Justification::centred);
        // Small enough that "Drag'n'drop" fits on its line within the 80 pixels.
        c.label.setFont (c.label.getFont().withHeight (13.0f));
        c.label.setBorderSize ({ 1, 1, 1, 1 });
        c.label.setTooltip (model->translate (c.tooltip));
        addAndMakeVisible (c.label);
    }

    // Loads the editors and hands the model's covers to the thumbnails.
    refresh();
}

AlbumPage::~AlbumPage() = default;

void AlbumPage::resized()
{
    albumLabel.setBounds (32, 160, 110, 32);
    artistLabel.setBounds (32, 190, 110, 32);
    yearLabel.setBounds (32, 220, 110, 32);
    genreLabel.setBounds (32, 250, 110, 32);
    albumEditor.setBounds (150, 160, 200, 32);
    artistEditor.setBounds (150, 190, 200, 32);
    yearEditor.setBounds (150, 220, 200, 32);
    genreEditor.setBounds (150, 250, 200, 32);
    resetButton.setBounds (32, 310, 128, 24);
    // Each drop label has its thumbnail's size but sits 5 pixels higher: y runs from 70 to 150 for
    // the label and from 75 to 155 for the picture.
    frontThumbnail.setBounds (100, 75, 80, 80);
    frontDropLabel.setBounds (100, 70, 80, 80);
    backThumbnail.setBounds (220, 75, 80, 80);
    backDropLabel.setBounds (220, 70, 80, 80);
}

void AlbumPage::visibilityChanged()
{
    if (isVisible())
        refresh();
}

void AlbumPage::refresh()
{
    // The false suppresses the change message. With it, setting the album would run
    // textEditorTextChanged, which stores all four editors and so would overwrite the model's
    // artist, year and genre with the old editor contents before they are read here.
    albumEditor.setText (model->getAlbum(), false);
    artistEditor.setText (model->getArtist(), false);
    yearEditor.setText (model->getYear(), false);
    genreEditor.setText (model->getGenre(), false);

    showCover (model->getFrontCover(), true);
    showCover (model->getBackCover(), false);
}

// Shows what the model already holds and, unlike setCover, stores nothing.
void AlbumPage::showCover (const juce::File& file, bool front)
{
    (front ? frontThumbnail : backThumbnail).selectedFileChanged (file);

    // An unset cover counts as missing; an existing one keeps whatever the label shows.
    if (! file.existsAsFile())
        (front ? frontDropLabel : backDropLabel)
            .setText (model->translate (front ? frontDropText : backDropText), juce::dontSendNotification);
}

void AlbumPage::setCover (const juce::String& path, bool front)
{
    // A named pipe would block whoever reads it (the thumbnail, the cover copy of the encode step).
    const juce::File file (path);
    // A rejected path changes nothing: label, thumbnail and model keep the previous cover.
    if (! CoverImage::isRegularFile (file))
        return;

    (front ? frontDropLabel : backDropLabel).setText ({}, juce::dontSendNotification);
    (front ? frontThumbnail : backThumbnail).selectedFileChanged (file);

    // The model must learn of the file too, since refresh() takes the covers from there and would
    // otherwise bring back the old one.
    if (front)
        model->setFrontCover (file);
    else
        model->setBackCover (file);
}

void AlbumPage::setFrontCover (const juce::String& path)
{
    setCover (path, true);
}

void AlbumPage::setBackCover (const juce::String& path)
{
    setCover (path, false);
}

void AlbumPage::textEditorTextChanged (juce::TextEditor&)
{
    // A change in one editor stores all four. The other three hold what refresh loaded or the user
    // typed earlier, so their values are merely written again.
    model->setAlbum (albumEditor.getText());
    model->setArtist (artistEditor.getText());
    model->setYear (yearEditor.getText());
    model->setGenre (genreEditor.getText());
}

void AlbumPage::buttonClicked (juce::Button* button)
{
    if (button != &resetButton)
        return;

    // The model is cleared first because refresh() reads from it; the other way round the old
    // values would stay on screen.
    model->clearAlbumData();
    refresh();
}
