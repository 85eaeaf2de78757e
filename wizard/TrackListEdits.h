#pragma once

#include <JuceHeader.h>

class AppModel;
class Prompts;
class TrackWorkers;

/** What the track list box's menu does, without a display: rename a track, merge it with the next one, remove
    tracks from the list or delete their files, and edit the album data. It asks through the prompts and runs its
    long work through the workers; the box builds one on the spot for each action. None of these texts are
    translated. */
class TrackListEdits
{
public:
    TrackListEdits (AppModel& model, Prompts& prompts, TrackWorkers& workers);

    /** Asks for the track's new name (the editor holds initialText at first) and renames it; true when a name was
        given, so that the rename ran. */
    bool askAndRename (int row, const juce::String& initialText);
    /** Renames the file of the track at row to newName (keeping its folder and extension) and updates its entry;
        the errors are shown in the shared error box. */
    void renameTrack (int row, const juce::String& newName);
    /** The path renameTrack moves the file to: the current folder, the new name and the current extension; ""
        when the current path has no folder part. */
    juce::String makeRenamedPath (int row, const juce::String& newName) const;
    /** False for names that would leave the track's folder or name no file: "/", "\", control characters, "."
        and "..". */
    static bool isUsableTrackName (const juce::String& name);

    /** Appends the next track to the track at row, whose file then holds both (a track that is not a WAV file
        keeps its file and moves to a WAV file beside it); the next entry goes, and in Rip mode its file too. True
        when the tracks were merged. */
    bool mergeWithNext (int row);

    /** Removes the selected tracks from the list, keeping their files; one selected track is named (as the
        clicked row) and asked about first. True when tracks were removed. */
    bool removeTracks (int clickedRow, const juce::SparseSet<int>& selectedRows);
    /** Deletes the files of the selected tracks and their entries, after one question. True when asked and
        confirmed. */
    bool deleteTracks (int clickedRow, const juce::SparseSet<int>& selectedRows);

    enum class AlbumField
    {
        artist,
        album,
        year,
        genre
    };

    /** Asks for a new value of the album data (the editor holds the current one); true when it was changed. */
    bool editAlbumData (AlbumField field);

private:
    AppModel& model;
    Prompts& prompts;
    TrackWorkers& workers;
};
