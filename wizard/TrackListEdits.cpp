#include "wizard/TrackListEdits.h"

#include "app/AppModel.h"
#include "base/FileRules.h"
#include "base/Prompts.h"
#include "wizard/TrackWorkerFailure.h"
#include "wizard/TrackWorkers.h"

#include <cerrno>

TrackListEdits::TrackListEdits (AppModel& m, Prompts& p, TrackWorkers& w) : model (m), prompts (p), workers (w) {}

//==============================================================================
bool TrackListEdits::askAndRename (int row, const juce::String& initialText)
{
    auto text = initialText;

    if (! prompts.askForText (Prompts::Icon::question, "Rename Track", "Old tracks's name: " + model.getTrackName (row),
                              "newname", "New track's name:", text))
        return false;

    if (text.isEmpty())
        return false;

    renameTrack (row, text);
    return true;
}

bool TrackListEdits::isUsableTrackName (const juce::String& name)
{
    if (name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return true;
}

juce::String TrackListEdits::makeRenamedPath (int row, const juce::String& newName) const
{
    const auto oldPath = model.getTrackPath (row);
    const int separator = oldPath.lastIndexOfChar (juce::File::getSeparatorChar());

    if (separator < 0)
        return {};

    return oldPath.substring (0, separator + 1) + newName
           + juce::File::createFileWithoutCheckingPath (oldPath).getFileExtension();
}

void TrackListEdits::renameTrack (int row, const juce::String& newName)
{
    const auto oldPath = model.getTrackPath (row);

    if (oldPath.isEmpty())
    {
        showErrorMessage ("Bad track selected for renaming", prompts);
        model.removeTrackAt (row);
        return;
    }

    const auto showRenameFailure = [this] (const juce::String& cause)
    { showErrorMessage (textWithReason ("An error occured when trying to rename the track", cause), prompts); };

    if (! isUsableTrackName (newName))
    {
        showRenameFailure ("a file name cannot hold \"/\", \"\\\" or control characters, nor be \".\" or \"..\"");
        return;
    }

    const auto newPath = makeRenamedPath (row, newName);

    if (newPath.isEmpty() || newPath == oldPath)
        return;

    const auto oldFile = juce::File::createFileWithoutCheckingPath (oldPath);
    const auto newFile = juce::File::createFileWithoutCheckingPath (newPath);

    if (! oldFile.exists())
    {
        showErrorMessage ("Can't rename the track - file not found", prompts);
        model.removeTrackAt (row);
        return;
    }

    if (! newFile.exists())
    {
        if (const auto moved = copyOrMoveFile (oldFile, newFile, true); moved.wasOk())
            model.setTrackPath (row, newPath);
        else
            showRenameFailure (moved.getErrorMessage());
        return;
    }

    if (prompts.showYesNoCancel (Prompts::Icon::warning, "File exists",
                                 "Are you sure you want to replace the existing file ?", "yes", "no", "cancel")
        != 1)
        return;

    // The new contents replace the old file in one step: a failed move leaves both files as they were.
    if (const auto moved = copyOrMoveFile (oldFile, newFile, true); moved.failed())
    {
        showRenameFailure (moved.getErrorMessage());
        return;
    }

    model.removeTrack (newPath);
    model.setTrackPath (model.indexOfTrack (oldPath), newPath);
}

//==============================================================================
bool TrackListEdits::mergeWithNext (int row)
{
    if (! juce::isPositiveAndBelow (row, model.getNumTracks() - 1))
        return false;

    const auto first = juce::File::createFileWithoutCheckingPath (model.getTrackPath (row));
    const auto second = juce::File::createFileWithoutCheckingPath (model.getTrackPath (row + 1));
    const auto merged = juce::File::createTempFile (".wav");

    if (! workers.merge (first, second, merged))
    {
        showTrackWorkerFailure (model, prompts, { first, second }, { merged }, first);
        merged.deleteFile();
        return false;
    }

    // The merge writes WAV: a track of another format keeps its file, and its entry moves to a WAV beside it.
    const bool firstIsWav = first.getFileExtension().equalsIgnoreCase (".wav");
    const auto target = firstIsWav ? first
                                   : firstFreeSibling (first.getParentDirectory(), first.getFileNameWithoutExtension(),
                                                       ".wav", SiblingNumbering::bracketed);

    if (const auto moved = workers.copyFile (merged, target, true); moved.failed())
    {
        merged.deleteFile();
        showErrorMessage (textWithReason ("An error occured when trying to move the track", moved.getErrorMessage()),
                          prompts);
        return false;
    }

    if (! firstIsWav)
    {
        model.setTrack (row, OutputFormat::wav, target.getFullPathName());
        model.setTrackCreatedByProgram (row, true);
    }

    // Only a file this program made goes with its entry: a file the user dropped in stays.
    if (model.getProjectType() == ProjectType::ripVinyls && model.isTrackCreatedByProgram (row + 1)
        && second.existsAsFile() && ! second.deleteFile())
        showErrorMessage (
            textWithReason ("An error occured when trying to delete the track\n" + second.getFullPathName(),
                            fileErrorText (errno)),
            prompts);

    model.removeTrackAt (row + 1);
    return true;
}

//==============================================================================
bool TrackListEdits::removeTracks (int clickedRow, const juce::SparseSet<int>& selectedRows)
{
    if (selectedRows.size() == 0)
        return false;

    if (selectedRows.size() == 1)
    {
        if (! prompts.showOkCancel (Prompts::Icon::info, "Remove Track",
                                    "Are you sure to remove the track named: " + model.getTrackName (clickedRow)
                                        + "\n(file won't be erased)",
                                    "ok", "cancel"))
            return false;

        model.removeTrackAt (clickedRow);
    }
    else
    {
        model.removeTracksFromList (selectedRows);
    }

    return true;
}

bool TrackListEdits::deleteTracks (int clickedRow, const juce::SparseSet<int>& selectedRows)
{
    if (selectedRows.size() == 0)
        return false;

    if (selectedRows.size() == 1)
    {
        if (! prompts.showOkCancel (Prompts::Icon::info, "Delete Track",
                                    "Are you sure to delete the track named: " + model.getTrackName (clickedRow) + "\n",
                                    "ok", "cancel"))
            return false;

        model.deleteTrackFile (clickedRow);
    }
    else
    {
        if (! prompts.showOkCancel (Prompts::Icon::info, "Delete Tracks",
                                    "Are you sure to delete the selected tracks ?\n", "ok", "cancel"))
            return false;

        model.removeTracks (selectedRows, true);
    }

    return true;
}

//==============================================================================
bool TrackListEdits::editAlbumData (AlbumField field)
{
    struct FieldText
    {
        AlbumField field;
        const char* title;
        const char* message;
        const char* label;
        juce::String (AppModel::*get)() const;
        void (AppModel::*set) (const juce::String&);
    };

    static const FieldText fields[] = {
        { AlbumField::artist, "Rename artist", "Old artist's name: ", "New artist's name:", &AppModel::getArtist,
          &AppModel::setArtist },
        { AlbumField::album, "Rename album", "Old album's name: ", "New album's name:", &AppModel::getAlbum,
          &AppModel::setAlbum },
        { AlbumField::year, "Set year", "Old year: ", "New album's year:", &AppModel::getYear, &AppModel::setYear },
        { AlbumField::genre, "Set genre", "Old album's genre: ", "New album's genre:", &AppModel::getGenre,
          &AppModel::setGenre },
    };

    for (const auto& f : fields)
    {
        if (f.field != field)
            continue;

        const auto current = (model.*f.get)();
        auto text = current;

        if (! prompts.askForText (Prompts::Icon::question, f.title, f.message + current, "newname", f.label, text)
            || text.isEmpty())
            return false;

        (model.*f.set) (text);
        return true;
    }

    return false;
}
