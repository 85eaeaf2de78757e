/*
 * Runs each operation on a worker thread behind a modal progress window. runThread blocks until
 * the window is done, so the worker's succeeded flag is read only afterwards.
 */
#include "processing/TrackFileOps.h"

#include "processing/MergeThread.h"
#include "processing/SplitThread.h"

bool TrackFileOps::split (double positionSeconds, const juce::File& firstPart, const juce::File& secondPart) const
{
    SplitThread worker (track, firstPart, secondPart, positionSeconds);
    worker.runThread (juce::Thread::Priority::normal);
    return worker.succeeded;
}

bool TrackFileOps::merge (const juce::File& secondTrack, const juce::File& output) const
{
    MergeThread worker (track, secondTrack, output);
    worker.runThread (juce::Thread::Priority::normal);
    return worker.succeeded;
}
