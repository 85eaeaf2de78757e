// The long step of the wizard: the encoding run on leaving the format page.
#include "ui/WizardFrame.h"
#include "app/AppModel.h"
#include "base/ProgressWindowRunner.h"
#include "base/Prompts.h"
#include "wizard/EncodeStep.h"

void WizardFrame::runEncodeStep()
{
    // After a failure the wizard stays on the format page: the step has told the user.
    EncodeStep step (*model, Prompts::get(), progressWindowRunner());
    if (step.run())
        showPage (6);
}
