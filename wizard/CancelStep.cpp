#include "wizard/CancelStep.h"

#include "app/AppModel.h"
#include "base/Prompts.h"

CancelOutcome runCancelStep (AppModel& model, Prompts& prompts, const std::function<void()>& beforeDeletingTracks)
{
    const auto tr = [&model] (const juce::String& text) { return model.translate (text); };

    if (model.getNumTracks() == 0)
        return prompts.showOkCancel (Prompts::Icon::info, tr ("Quit Sulcora"), tr ("Are you sure you want to quit ?"),
                                     tr ("ok"), tr ("cancel"))
                   ? CancelOutcome::quit
                   : CancelOutcome::stay;

    if (model.getProjectType() == ProjectType::ripVinyls)
    {
        const int choice = prompts.showYesNoCancel (Prompts::Icon::warning, tr ("Delete Track(s)"),
                                                    tr ("Are you sure to delete all your tracks"), tr ("yes"),
                                                    tr ("no"), tr ("cancel"));
        if (choice == 1)
        {
            if (beforeDeletingTracks != nullptr)
                beforeDeletingTracks();

            model.deleteAllTrackFiles (true);
        }

        return choice != 0 ? CancelOutcome::quit : CancelOutcome::stay;
    }

    const int choice = prompts.showYesNoCancel (Prompts::Icon::warning, tr ("Quit Sulcora"),
                                                tr ("Tracklist will be lost !\nDo you wish to save it ?"), tr ("yes"),
                                                tr ("no"), tr ("cancel"));

    // A list that could not be written keeps the wizard open: the error box has told the user.
    if (choice == 1)
        return model.saveTrackList() ? CancelOutcome::quit : CancelOutcome::stay;

    return choice == 2 ? CancelOutcome::quit : CancelOutcome::stay;
}
