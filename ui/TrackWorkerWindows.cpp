#include "ui/TrackWorkerWindows.h"

#include "base/FileCopyWindow.h"
#include "encoding/WavDecode.h"
#include "processing/SpeedCorrection.h"
#include "processing/TrackFileOps.h"
#include "processing/TrackFilters.h"

juce::Result TrackWorkerWindows::copyFile (const juce::File& source, const juce::File& target, bool move)
{
    FileCopyWindow worker (source, target, move);
    worker.runThread (juce::Thread::Priority::normal);
    return worker.result;
}

bool TrackWorkerWindows::split (const juce::File& track, double positionSeconds, const juce::File& firstPart,
                                const juce::File& secondPart)
{
    return TrackFileOps (track).split (positionSeconds, firstPart, secondPart);
}

bool TrackWorkerWindows::merge (const juce::File& firstTrack, const juce::File& secondTrack, const juce::File& output)
{
    return TrackFileOps (firstTrack).merge (secondTrack, output);
}

bool TrackWorkerWindows::correctSpeed (const juce::File& track, double ratio)
{
    auto file = track;
    return SpeedCorrection().resampleTrack (&file, ratio);
}

bool TrackWorkerWindows::filter (const juce::File& file, int denoise, int declick, bool normalize)
{
    TrackFilters filters;
    return filters.applyFilters (file, file, denoise, declick, normalize);
}

bool TrackWorkerWindows::decodeToWav (const ConversionSettings& settings, const juce::String& sourcePath,
                                      const juce::String& wavPath)
{
    return ::decodeToWav (settings, sourcePath, wavPath);
}
