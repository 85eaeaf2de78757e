#include "ui/widgets/TrackList.h"
#include "app/AppModel.h"
#include "base/Prompts.h"
#include "base/FileCopyWindow.h"
#include "base/FileRules.h"
#include "processing/TrackFileOps.h"

TrackList::TrackList (const juce::String& listName, AppModel* m) : juce::ListBox (listName), model (m)
{
    setModel (this);
    setMultipleSelectionEnabled (true);
}

TrackList::~TrackList()
{
    setModel (nullptr);
}

int TrackList::getNumRows()
{
    return model != nullptr ? model->getNumTracks() : 0;
}

void TrackList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (model == nullptr || row < 0 || row >= model->getNumTracks())
        return;

    if (rowIsSelected)
        g.fillAll (juce::Colour (230, 230, 230));

    g.setColour (juce::Colours::black);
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
        askForNewName (row, model->getTrackName (row));
}

//==============================================================================
void TrackList::showTrackMenu (int row)
{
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

    switch (itemId)
    {
        case renameTrackItem:
            askForNewName (row, {});
            break;
        case renameArtistItem:
        case renameAlbumItem:
        case setYearItem:
        case setGenreItem:
            editAlbumData (itemId);
            break;
        case mergeItem:
            mergeWithNext (row);
            break;
        case removeTrackItem:
            removeTracks (row);
            break;
        case deleteTrackItem:
            deleteTracks (row);
            break;
        default:
            break;
    }
}

void TrackList::contentChanged (bool tracksEdited)
{
    updateContent();
    repaint();

    if (tracksEdited && onTracksEdited != nullptr)
        onTracksEdited();
}

//==============================================================================
void TrackList::askForNewName (int row, const juce::String& initialText)
{
    auto text = initialText;

    if (! Prompts::get().askForText (Prompts::Icon::question, "Rename Track",
                                     "Old tracks's name: " + model->getTrackName (row), "newname",
                                     "New track's name:", text))
        return;

    if (text.isEmpty())
        return;

    renameTrack (row, text);
    contentChanged (true);
}

bool TrackList::isUsableTrackName (const juce::String& name)
{
    if (name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return true;
}

juce::String TrackList::makeRenamedPath (int row, const juce::String& newName) const
{
    const auto oldPath = model->getTrackPath (row);
    const int separator = oldPath.lastIndexOfChar (juce::File::getSeparatorChar());

    if (separator < 0)
        return {};

    return oldPath.substring (0, separator + 1) + newName
           + juce::File::createFileWithoutCheckingPath (oldPath).getFileExtension();
}

void TrackList::renameTrack (int row, const juce::String& newName)
{
    const auto oldPath = model->getTrackPath (row);

    if (oldPath.isEmpty())
    {
        showErrorMessage ("Bad track selected for renaming");
        model->removeTrackAt (row);
        return;
    }

    if (! isUsableTrackName (newName))
    {
        showErrorMessage ("An error occured when trying to rename the track");
        return;
    }

    const auto newPath = makeRenamedPath (row, newName);

    if (newPath.isEmpty() || newPath == oldPath)
        return;

    const auto oldFile = juce::File::createFileWithoutCheckingPath (oldPath);
    const auto newFile = juce::File::createFileWithoutCheckingPath (newPath);

    if (! oldFile.exists())
    {
        showErrorMessage ("Can't rename the track - file not found");
        model->removeTrackAt (row);
        return;
    }

    if (! newFile.exists())
    {
        if (copyOrMoveFile (oldFile, newFile, true))
            model->setTrackPath (row, newPath);
        else
            showErrorMessage ("An error occured when trying to rename the track");
        return;
    }

    if (Prompts::get().showYesNoCancel (Prompts::Icon::warning, "File exists",
                                        "Are you sure you want to replace the existing file ?", "yes", "no", "cancel")
        != 1)
        return;

    // The new contents replace the old file in one step: a failed move leaves both files as they were.
    if (! copyOrMoveFile (oldFile, newFile, true))
    {
        showErrorMessage ("An error occured when trying to rename the track");
        return;
    }

    model->removeTrack (newPath);
    model->setTrackPath (model->indexOfTrack (oldPath), newPath);
}

//==============================================================================
void TrackList::mergeWithNext (int row)
{
    if (row + 1 >= model->getNumTracks())
        return;

    const auto first = juce::File::createFileWithoutCheckingPath (model->getTrackPath (row));
    const auto second = juce::File::createFileWithoutCheckingPath (model->getTrackPath (row + 1));
    const auto merged = juce::File::createTempFile (".wav");

    if (! TrackFileOps (first).merge (second, merged))
    {
        merged.deleteFile();
        return;
    }

    // The merge writes WAV: a track of another format keeps its file, and its entry moves to a WAV beside it.
    const bool firstIsWav = first.getFileExtension().equalsIgnoreCase (".wav");
    const auto target = firstIsWav ? first
                                   : firstFreeSibling (first.getParentDirectory(), first.getFileNameWithoutExtension(),
                                                       ".wav", SiblingNumbering::bracketed);

    FileCopyWindow mover (merged, target, true);
    mover.runThread (juce::Thread::Priority::normal);

    if (! mover.succeeded)
    {
        merged.deleteFile();
        return;
    }

    if (! firstIsWav)
    {
        model->setTrack (row, OutputFormat::wav, target.getFullPathName());
        model->setTrackCreatedByProgram (row, true);
    }

    if (model->getProjectType() == ProjectType::ripVinyls && second.existsAsFile())
        second.deleteFile();

    model->removeTrackAt (row + 1);
    contentChanged (true);
}

void TrackList::removeTracks (int row)
{
    const auto rows = getSelectedRows();

    if (rows.size() == 0)
        return;

    if (rows.size() == 1)
    {
        if (! Prompts::get().showOkCancel (Prompts::Icon::info, "Remove Track",
                                           "Are you sure to remove the track named: " + model->getTrackName (row)
                                               + "\n(file won't be erased)",
                                           "ok", "cancel"))
            return;

        model->removeTrackAt (row);
    }
    else
    {
        model->removeTracksFromList (rows);
    }

    contentChanged (true);
}

void TrackList::deleteTracks (int row)
{
    const auto rows = getSelectedRows();

    if (rows.size() == 0)
        return;

    if (rows.size() == 1)
    {
        if (! Prompts::get().showOkCancel (
                Prompts::Icon::info, "Delete Track",
                "Are you sure to delete the track named: " + model->getTrackName (row) + "\n", "ok", "cancel"))
            return;

        model->deleteTrackFile (row);
    }
    else
    {
        if (! Prompts::get().showOkCancel (Prompts::Icon::info, "Delete Tracks",
                                           "Are you sure to delete the selected tracks ?\n", "ok", "cancel"))
            return;

        model->removeTracks (rows, true);
    }

    contentChanged (true);
}

//==============================================================================
void TrackList::editAlbumData (int itemId)
{
    struct AlbumField
    {
        int item;
        const char* title;
        const char* message;
        const char* label;
        juce::String (AppModel::*get)() const;
        void (AppModel::*set) (const juce::String&);
    };

    static const AlbumField fields[] = {
        { renameArtistItem, "Rename artist", "Old artist's name: ", "New artist's name:", &AppModel::getArtist,
          &AppModel::setArtist },
        { renameAlbumItem, "Rename album", "Old album's name: ", "New album's name:", &AppModel::getAlbum,
          &AppModel::setAlbum },
        { setYearItem, "Set year", "Old year: ", "New album's year:", &AppModel::getYear, &AppModel::setYear },
        { setGenreItem, "Set genre", "Old album's genre: ", "New album's genre:", &AppModel::getGenre,
          &AppModel::setGenre },
    };

    for (const auto& field : fields)
    {
        if (field.item != itemId)
            continue;

        const auto current = (model->*field.get)();
        auto text = current;

        if (Prompts::get().askForText (Prompts::Icon::question, field.title, field.message + current, "newname",
                                       field.label, text)
            && text.isNotEmpty())
        {
            (model->*field.set) (text);
            contentChanged (false);
        }
        return;
    }
}
