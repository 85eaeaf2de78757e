#pragma once

#include <JuceHeader.h>

/** One track file and the operations that rewrite it into new files, each run in a modal progress window. */
class TrackFileOps
{
public:
    explicit TrackFileOps (const juce::File& trackFile) : track (trackFile) {}

    /** Cuts the track at positionSeconds into firstPart and secondPart; true when both were written. */
    bool split (double positionSeconds, const juce::File& firstPart, const juce::File& secondPart) const;

    /** Writes the track followed by secondTrack into output; true when both were written completely. */
    bool merge (const juce::File& secondTrack, const juce::File& output) const;

    const juce::File& getFile() const noexcept { return track; }

private:
    juce::File track;
};
