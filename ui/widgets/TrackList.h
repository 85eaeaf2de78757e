#pragma once

#include <JuceHeader.h>
#include <functional>

#include "ui/TrackWorkerWindows.h"

class AppModel;

/** The track list box of the track page: its rows are the model's track list itself (a row index is a track
    index), so the owner calls updateContent() after changing the list. A double click renames a track; a right
    click opens the track menu (rename, album data, merge with the next track, remove, delete), whose actions
    TrackListEdits carries out. */
class TrackList : public juce::ListBox, private juce::ListBoxModel
{
public:
    TrackList (const juce::String& listName, AppModel* model);
    ~TrackList() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    /** The row of the last click in the box, -1 before the first one. */
    int getLastClickedRow() const { return lastClickedRow; }

    /** The ids of the track menu's items. */
    enum MenuItem
    {
        renameTrackItem = 1,
        deleteTrackItem = 2,
        renameArtistItem = 3,
        renameAlbumItem = 4,
        setYearItem = 5,
        setGenreItem = 6,
        removeTrackItem = 7,
        mergeItem = 8
    };

    /** Runs what the menu item does on the given row, as if it had been chosen in the menu for that row. */
    void runMenuItem (int itemId, int row);

    /** Called after the box changed the track list or a track's file (rename, merge, remove, delete). */
    std::function<void()> onTracksEdited;

private:
    void showTrackMenu (int row);
    /** After an action: when it changed something, the box shows the list again and, when tracks or their files
        changed, tells its owner. */
    void contentChanged (bool changed, bool tracksEdited = true);

    AppModel* model = nullptr;
    int lastClickedRow = -1;
    TrackWorkerWindows workers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackList)
};
