#pragma once

#include <JuceHeader.h>
#include <initializer_list>

class AppModel;
class Prompts;

/** After a track worker (split, merge, speed correction, decode) returned false: tells the user why when it failed
    rather than was cancelled. A source that could not be read shows "Error while opening input file" with the
    reason below; a result that could not be written shows "Error while writing output file", the track and the
    cause ("disk full"...). A cancelled run noted neither and shows nothing. */
void showTrackWorkerFailure (AppModel& model, Prompts& prompts, std::initializer_list<juce::File> sources,
                             std::initializer_list<juce::File> results, const juce::File& track);
