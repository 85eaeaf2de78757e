#pragma once

#include <JuceHeader.h>
#include <functional>

class AppModel;

/** The track list box of the track page: its rows are the model's track list itself (a row index is a track
    index), so the owner calls updateContent() after changing the list. A double click renames a track; a right
    click opens the track menu (rename, album data, merge with the next track, remove, delete). */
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

    /** Renames the file of track row to newName (keeping its folder and extension) and updates the list. */
    void renameTrack (int row, const juce::String& newName);
    /** The path renameTrack moves the file to: the current folder, the new name and the current extension; ""
        when the current path has no folder part. */
    juce::String makeRenamedPath (int row, const juce::String& newName) const;
    /** False for names that would leave the track's folder or name no file: "/", "\", control characters, "."
        and "..". */
    static bool isUsableTrackName (const juce::String& name);

    /** Called after the box changed the track list or a track's file (rename, merge, remove, delete). */
    std::function<void()> onTracksEdited;

private:
    void showTrackMenu (int row);
    void askForNewName (int row, const juce::String& initialText);
    void mergeWithNext (int row);
    void removeTracks (int row);
    void deleteTracks (int row);
    void editAlbumData (int itemId);
    void contentChanged (bool tracksEdited);

    AppModel* model = nullptr;
    int lastClickedRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackList)
};
