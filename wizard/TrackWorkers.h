#pragma once

#include <JuceHeader.h>

#include "encoding/ConversionSettings.h"

/** How the track edits run their long work. The program runs each worker behind its own progress window, where
    Cancel asks it to stop; tests run the same work on the calling thread without a window. Every call returns the
    worker's result: true when its work was done completely (the copy: a result whose message is the cause of a
    failure in a few words, such as "disk full"). */
class TrackWorkers
{
public:
    virtual ~TrackWorkers() = default;

    /** Copies (or moves) source onto target; an existing target is replaced only once the copy is complete. */
    virtual juce::Result copyFile (const juce::File& source, const juce::File& target, bool move) = 0;
    /** Cuts the track at positionSeconds into firstPart and secondPart. */
    virtual bool split (const juce::File& track, double positionSeconds, const juce::File& firstPart,
                        const juce::File& secondPart) = 0;
    /** Writes firstTrack followed by secondTrack into output. */
    virtual bool merge (const juce::File& firstTrack, const juce::File& secondTrack, const juce::File& output) = 0;
    /** Replays the track at its rate times ratio and writes the result over it. */
    virtual bool correctSpeed (const juce::File& track, double ratio) = 0;
    /** Filters the WAV file in place (-1 switches the denoiser or the declicker off); a cancelled run deletes it. */
    virtual bool filter (const juce::File& file, int denoise, int declick, bool normalize) = 0;
    /** Decodes a track that is not a WAV file into a WAV file, with the settings of the conversion. */
    virtual bool decodeToWav (const ConversionSettings& settings, const juce::String& sourcePath,
                              const juce::String& wavPath) = 0;
};
