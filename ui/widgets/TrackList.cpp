#include "ui/widgets/TrackList.h"
#include "app/AppModel.h"
#include "base/Prompts.h"
#include "wizard/TrackListEdits.h"

TrackList::TrackList (const juce::String& listName, AppModel* m) : juce::ListBox (listName), model (m)
{
    setModel (this);
    setMultipleSelectionEnabled (true);
}

TrackList::~TrackList()
{
    // The ListBoxModel base is destroyed before the ListBox base, so the box has to let go of it
    // here.
    setModel (nullptr);
}

int TrackList::getNumRows()
{
    return model != nullptr ? model->getNumTracks() : 0;
}

void TrackList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // A ListBox may ask to paint rows past the end of the list, so the row is checked before the
    // model is asked for its name.
    if (model == nullptr || row < 0 || row >= model->getNumTracks())
        return;

    if (rowIsSelected)
        g.fillAll (juce::Colour (230, 230, 230));

    g.setColour (juce::Colours::black);
    // The text scales with the row: a 20 pixel high row gets a 12 pixel font.
    g.setFont (juce::Font ((float) height * 0.6f, juce::Font::plain));
    g.drawText (model->getTrackName (row), 5, 0, width, height, juce::Justification::centredLeft, true);
}

void TrackList::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    lastClickedRow = row;

    if (model == nullptr || row < 0 || row >= model->getNumTracks())
        return;

    // Only the right button opens the menu: ctrl+click stays JUCE's multiple selection.
    if (e.mods.isRightButtonDown())
        showTrackMenu (row);
    else if (e.mods.isLeftButtonDown() && e.getNumberOfClicks() == 2)
        contentChanged (TrackListEdits (*model, Prompts::get(), workers).askAndRename (row, model->getTrackName (row)));
}

//==============================================================================
void TrackList::showTrackMenu (int row)
{
    // The ids come from MenuItem and not from the position, so entries can be reordered freely; 0
    // must stay unused because a JUCE menu returns it when dismissed.
    juce::PopupMenu menu;
    menu.addItem (renameTrackItem, "rename track");
    menu.addItem (renameArtistItem, "rename artist");
    menu.addItem (renameAlbumItem, "rename album");
    menu.addItem (setYearItem, "set year");
    menu.addItem (setGenreItem, "set genre");
    menu.addItem (mergeItem, "merge track with next one");
    menu.addItem (removeTrackItem, "remove track");
    menu.addItem (deleteTrackItem, "delete track");

    runMenuItem (Prompts::get().showMenu (menu), row);
}

void TrackList::runMenuItem (int itemId, int row)
{
    if (model == nullptr || ! juce::isPositiveAndBelow (row, model->getNumTracks()))
        return;

    TrackListEdits edits (*model, Prompts::get(), workers);

    switch (itemId)
    {
        case renameTrackItem:
            contentChanged (edits.askAndRename (row, {}));
            break;
        case renameArtistItem:
            contentChanged (edits.editAlbumData (TrackListEdits::AlbumField::artist), false);
            break;
        case renameAlbumItem:
            contentChanged (edits.editAlbumData (TrackListEdits::AlbumField::album), false);
            break;
        case setYearItem:
            contentChanged (edits.editAlbumData (TrackListEdits::AlbumField::year), false);
            break;
        case setGenreItem:
            contentChanged (edits.editAlbumData (TrackListEdits::AlbumField::genre), false);
            break;
        case mergeItem:
            contentChanged (edits.mergeWithNext (row));
            break;
        case removeTrackItem:
            contentChanged (edits.removeTracks (row, getSelectedRows()));
            break;
        case deleteTrackItem:
            contentChanged (edits.deleteTracks (row, getSelectedRows()));
            break;
        default:
            break;
    }
}

void TrackList::contentChanged (bool changed, bool tracksEdited)
{
    if (! changed)
        return;

    updateContent();
    repaint();

    if (tracksEdited && onTracksEdited != nullptr)
        onTracksEdited();
}
