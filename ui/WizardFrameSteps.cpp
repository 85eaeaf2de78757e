// The long step of the wizard: the encoding run on leaving the format page.
#include "ui/WizardFrame.h"
#include "app/AppModel.h"
#include "wizard/EncodeStep.h"

void WizardFrame::runEncodeStep()
{
    // After a failure the wizard stays on the format page: the step has told the user.
    EncodeStep step (*model);
    if (step.run())
        showPage (6);
}
