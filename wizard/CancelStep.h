#pragma once

#include <JuceHeader.h>

class AppModel;
class Prompts;

/** Where the Cancel questions leave the wizard. */
enum class CancelOutcome
{
    quit,
    stay
};

/** The questions of Cancel, once capture and playback have stopped: without tracks whether to quit; in Rip mode
    whether to delete every track file before quitting; in "Encode files" mode whether to save the track list for
    the next start (a list that cannot be written keeps the wizard open). Cancelling a question stays. */
CancelOutcome runCancelStep (AppModel& model, Prompts& prompts);
