#pragma once

#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "base/FileRules.h"
#include "base/WorkProgress.h"
#include "encoding/WavDecode.h"
#include "processing/MergeThread.h"
#include "processing/SpeedCorrection.h"
#include "processing/SplitThread.h"
#include "processing/TrackFilters.h"
#include "wizard/TrackWorkers.h"

namespace testing_support
{
    /** The track workers run on the calling thread without a window, doing what each progress window's thread does.
        Each notes that it ran; the one named in cancel is stopped before its first block, as Cancel in its window
        would stop it. Decodes are the local ones (Ogg Vorbis, FLAC, AIFF). */
    struct DirectTrackWorkers : public TrackWorkers
    {
        /** The workers in the order they ran: "copy", "move", "split", "merge", "speed", "filter", "decode". */
        juce::StringArray ran;
        juce::String cancel;
        juce::Result copyFile (const juce::File& source, const juce::File& target, bool move) override
        {
            const juce::String worker = move ? "move" : "copy";
            ran.add (worker);
            const bool stop = cancel == worker;
            return copyOrMoveFile (source, target, move, [stop] { return stop; });
        }

        bool split (const juce::File& track, double positionSeconds, const juce::File& firstPart,
                    const juce::File& secondPart) override
        {
            auto progress = progressFor ("split");
            return splitTrackFile (track, firstPart, secondPart, positionSeconds, progress);
        }

        bool merge (const juce::File& firstTrack, const juce::File& secondTrack, const juce::File& output) override
        {
            auto progress = progressFor ("merge");
            return mergeTrackFiles (firstTrack, secondTrack, output, progress);
        }

        bool correctSpeed (const juce::File& track, double ratio) override
        {
            auto progress = progressFor ("speed");
            return correctTrackSpeed (track, juce::File::createTempFile (".wav"), ratio, progress);
        }

        bool filter (const juce::File& file, int denoise, int declick, bool normalize) override
        {
            auto progress = progressFor ("filter");
            TrackFilters filters;
            return filters.applyFiltersWithoutWindow (file, file, denoise, declick, normalize, &progress);
        }

        bool decodeToWav (const ConversionSettings& settings, const juce::String& sourcePath,
                          const juce::String& wavPath) override
        {
            auto progress = progressFor ("decode");

            struct Inline : public WorkRunner
            {
                explicit Inline (WorkProgress& p) : progress (p) {}
                bool run (const WorkWindow&, const std::function<bool (WorkProgress&)>& work) override
                {
                    return work (progress);
                }
                WorkProgress& progress;
            } runner (progress);

            return ::decodeToWav (settings, sourcePath, wavPath, runner);
        }

    private:
        /** Stops its work before the first block when that work is the one to cancel. */
        struct Stop : public WorkProgress
        {
            explicit Stop (bool s) : stop (s) {}
            bool shouldStop() override { return stop; }
            bool stop;
        };

        Stop progressFor (const juce::String& worker)
        {
            ran.add (worker);
            return Stop (cancel == worker);
        }
    };
}
