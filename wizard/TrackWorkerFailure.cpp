#include "wizard/TrackWorkerFailure.h"

#include "app/AppModel.h"
#include "base/CheckedAudioInput.h"
#include "base/Prompts.h"
#include "base/VerifiedOutput.h"

void showTrackWorkerFailure (AppModel& model, Prompts& prompts, std::initializer_list<juce::File> sources,
                             std::initializer_list<juce::File> results, const juce::File& track)
{
    for (const auto& source : sources)
    {
        if (const auto reason = CheckedAudioInput::getLastFailureReason (source); reason.isNotEmpty())
        {
            showErrorMessage (textWithReason (model.translate ("Error while opening input file"), reason), prompts);
            return;
        }
    }

    for (const auto& result : results)
    {
        if (const auto cause = VerifiedOutput::getLastFailureTextFor (result); cause.isNotEmpty())
        {
            showErrorMessage (
                textWithReason (model.translate ("Error while writing output file") + "\n" + track.getFullPathName(),
                                cause),
                prompts);
            return;
        }
    }
}
