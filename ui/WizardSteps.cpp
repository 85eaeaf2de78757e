// The two long steps of the wizard: the album folder made on leaving the album page and the encoding run on
// leaving the format page.
#include "ui/MainComponent.h"

bool MainComponent::runAlbumFolderStep()
{
    // No album folder is made yet: the wizard goes on at once.
    return true;
}

void MainComponent::runEncodeStep()
{
    // Nothing is encoded yet: the run ends on the final page.
    showPage (6);
}
