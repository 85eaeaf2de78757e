#pragma once

#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "base/FileRules.h"
#include "encoding/ConvertorWorker.h"
#include "encoding/WavConvertor.h"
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
        /** The model's output format and decoding flag while the last decode ran. */
        int outputFormatDuringDecode = -1;
        bool decodingFlagDuringDecode = false;

        bool copyFile (const juce::File& source, const juce::File& target, bool move) override
        {
            // The copy window ignores Cancel.
            ran.add (move ? "move" : "copy");
            return copyOrMoveFile (source, target, move);
        }

        bool split (const juce::File& track, double positionSeconds, const juce::File& firstPart,
                    const juce::File& secondPart) override
        {
            return splitTrackFile (track, firstPart, secondPart, positionSeconds, sinkFor ("split"));
        }

        bool merge (const juce::File& firstTrack, const juce::File& secondTrack, const juce::File& output) override
        {
            return mergeTrackFiles (firstTrack, secondTrack, output, sinkFor ("merge"));
        }

        bool correctSpeed (const juce::File& track, double ratio) override
        {
            return correctTrackSpeed (track, juce::File::createTempFile (".wav"), ratio, sinkFor ("speed"));
        }

        bool filter (const juce::File& file, int denoise, int declick, bool normalize) override
        {
            struct Stop : FilterRun::Progress
            {
                explicit Stop (bool s) : stop (s) {}
                void setProgress (double) override {}
                void setStatus (const juce::String&) override {}
                bool shouldStop() override { return stop; }
                bool stop;
            } progress (shouldCancel ("filter"));

            TrackFilters filters;
            return filters.applyFiltersWithoutWindow (file, file, denoise, declick, normalize, &progress);
        }

        bool decodeToWav (AppModel& model, const juce::String& sourcePath, const juce::String& wavPath) override
        {
            struct Stop : ConversionProgress
            {
                explicit Stop (bool s) : stop (s) {}
                bool shouldStop() override { return stop; }
                bool stop;
            } progress (shouldCancel ("decode"));

            outputFormatDuringDecode = model.getOutputFormat();
            decodingFlagDuringDecode = model.isDecodingToWav();

            if (WavConvertor::localDecoderFor (sourcePath) == nullptr)
                return false;

            return runFormatConversion (WavConvertor::makeConversion (juce::File (sourcePath), juce::File (wavPath)),
                                        progress)
                   && juce::File (wavPath).existsAsFile();
        }

    private:
        bool shouldCancel (const juce::String& worker)
        {
            ran.add (worker);
            return cancel == worker;
        }

        TrackWorkSink sinkFor (const juce::String& worker)
        {
            TrackWorkSink sink;
            const bool stop = shouldCancel (worker);
            sink.stopRequested = [stop] { return stop; };
            return sink;
        }
    };
}
