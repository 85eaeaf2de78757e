// The two long steps of the wizard: the album folder made on leaving the album page and the encoding run on
// leaving the format page.
#include "ui/WizardFrame.h"
#include "app/AppModel.h"
#include "base/ProgressWindowRunner.h"
#include "base/Prompts.h"
#include "wizard/AlbumFolder.h"
#include "wizard/EncodeStep.h"

bool WizardFrame::runAlbumFolderStep()
{
    // Every run starts again from the capture root, whatever an earlier run chose.
    model->setDestDir (model->getRootDir());

    const auto name = albumFolderName (model->getArtist(), model->getAlbum());
    if (name.isEmpty())
        return true;

    const auto folder = juce::File (model->getDestDir()).getChildFile (name);
    const auto path = folder.getFullPathName();
    auto& prompts = Prompts::get();

    if (folder.isDirectory())
    {
        const int answer = prompts.showYesNoCancel (Prompts::Icon::warning, tr ("Album directory"),
                                                    "\"" + path + tr ("\" exists, put files there anyway ?"),
                                                    tr ("yes"), tr ("no"), tr ("cancel"));
        if (answer == 1)
            model->setDestDir (path);
        return answer != 0;
    }

    const int answer = prompts.showYesNoCancel (Prompts::Icon::info, tr ("Album directory"),
                                                "\"" + path + tr ("\" does not exist. Create it ?"), tr ("yes"),
                                                tr ("no"), tr ("cancel"));
    if (answer != 1)
        return answer == 2;

    // createDirectory makes the missing parents too; a file of that name makes it fail.
    if (folder.createDirectory().wasOk() && folder.isDirectory())
    {
        model->setDestDir (path);
        return true;
    }

    showErrorMessage (tr ("Can't create directory !"));
    return false;
}

void WizardFrame::runEncodeStep()
{
    // After a failure the wizard stays on the format page: the step has told the user.
    EncodeStep step (*model, Prompts::get(), progressWindowRunner());
    if (step.run())
        showPage (6);
}
