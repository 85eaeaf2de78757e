#include "wizard/AlbumFolder.h"

#include "app/AppModel.h"
#include "base/FileRules.h"
#include "base/Prompts.h"

namespace
{
    const juce::String albumSeparator (" - ");

    juce::String withoutDotsOnly (const juce::String& part)
    {
        return part.containsOnly (". ") ? juce::String() : part;
    }
}

juce::String albumFolderName (const juce::String& artist, const juce::String& album)
{
    auto artistPart = withoutDotsOnly (juce::File::createLegalFileName (artist));
    auto albumText = withoutDotsOnly (juce::File::createLegalFileName (album));

    const int artistBytes = (int) artistPart.getNumBytesAsUTF8();
    const int roomForAlbum = maxFileNameBytes - artistBytes - (int) albumSeparator.getNumBytesAsUTF8();

    if (albumText.isNotEmpty() && (int) albumText.getNumBytesAsUTF8() > roomForAlbum)
        albumText = roomForAlbum > 0 ? withoutDotsOnly (cutToUtf8Bytes (albumText, roomForAlbum)) : juce::String();

    if (artistBytes > maxFileNameBytes)
        artistPart = withoutDotsOnly (cutToUtf8Bytes (artistPart, maxFileNameBytes));

    return albumText.isEmpty() ? artistPart : artistPart + albumSeparator + albumText;
}

AlbumFolderOutcome runAlbumFolderStep (AppModel& model, Prompts& prompts)
{
    const auto tr = [&model] (const juce::String& text) { return model.translate (text); };
    const auto goOnIf = [] (bool goOn)
    { return goOn ? AlbumFolderOutcome::goOn : AlbumFolderOutcome::stayOnAlbumPage; };

    // Every run starts again from the capture root, whatever an earlier run chose.
    model.setDestDir (model.getRootDir());

    const auto name = albumFolderName (model.getArtist(), model.getAlbum());
    if (name.isEmpty())
        return AlbumFolderOutcome::goOn;

    const auto folder = childFileNamed (juce::File (model.getDestDir()), name);
    const auto path = folder.getFullPathName();

    if (folder.isDirectory())
    {
        const int answer = prompts.showYesNoCancel (Prompts::Icon::warning, tr ("Album directory"),
                                                    "\"" + path + tr ("\" exists, put files there anyway ?"),
                                                    tr ("yes"), tr ("no"), tr ("cancel"));
        if (answer == 1)
            model.setDestDir (path);
        return goOnIf (answer != 0);
    }

    const int answer = prompts.showYesNoCancel (Prompts::Icon::info, tr ("Album directory"),
                                                "\"" + path + tr ("\" does not exist. Create it ?"), tr ("yes"),
                                                tr ("no"), tr ("cancel"));
    if (answer != 1)
        return goOnIf (answer == 2);

    // createDirectory makes the missing parents too; a file of that name makes it fail.
    if (folder.createDirectory().wasOk() && folder.isDirectory())
    {
        model.setDestDir (path);
        return AlbumFolderOutcome::goOn;
    }

    const int error = errno;
    showErrorMessage (textWithReason (tr ("Can't create directory !"), fileErrorText (error)), prompts);
    return AlbumFolderOutcome::stayOnAlbumPage;
}
