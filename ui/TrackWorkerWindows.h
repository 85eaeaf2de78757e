#pragma once

#include "wizard/TrackWorkers.h"

/** The track edits' workers as the program runs them: each one modally behind its own progress window, on the
    message thread's behalf. */
class TrackWorkerWindows : public TrackWorkers
{
public:
    juce::Result copyFile (const juce::File& source, const juce::File& target, bool move) override;
    bool split (const juce::File& track, double positionSeconds, const juce::File& firstPart,
                const juce::File& secondPart) override;
    bool merge (const juce::File& firstTrack, const juce::File& secondTrack, const juce::File& output) override;
    bool correctSpeed (const juce::File& track, double ratio) override;
    bool filter (const juce::File& file, int denoise, int declick, bool normalize) override;
    bool decodeToWav (const ConversionSettings& settings, const juce::String& sourcePath,
                      const juce::String& wavPath) override;
};
