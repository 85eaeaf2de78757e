#pragma once

#include <JuceHeader.h>
#include <functional>

class AppModel;
class Prompts;

/** Where the Cancel questions leave the wizard. */
enum class CancelOutcome
{
    quit,
    stay
};

/** The questions of Cancel, asked while a recording, a test or the player go on: without tracks whether to quit;
    in Rip mode whether to delete every track file before quitting (beforeDeletingTracks runs first, so that a file
    still being recorded is finished and listed); in "Encode files" mode whether to save the track list for the
    next start (a list that cannot be written keeps the wizard open). Cancelling a question stays. */
CancelOutcome runCancelStep (AppModel& model, Prompts& prompts,
                             const std::function<void()>& beforeDeletingTracks = nullptr);
