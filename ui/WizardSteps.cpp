// The two long steps of the wizard: the album folder made on leaving the album page and the encoding run on
// leaving the format page.
#include "ui/MainComponent.h"
#include "ui/EncodeStep.h"

bool MainComponent::runAlbumFolderStep()
{
    // No album folder is made yet: the wizard goes on at once.
    return true;
}

void MainComponent::runEncodeStep()
{
    // After a failure the wizard stays on the format page: the step has told the user.
    EncodeStep step (*model);
    if (step.run())
        showPage (6);
}
