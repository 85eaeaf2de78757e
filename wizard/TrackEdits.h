#pragma once

#include <JuceHeader.h>
#include <vector>

#include "wizard/EffectsCache.h"

class AppModel;
class Prompts;
class TrackWorkers;

/** A track whose list entry the edits moved to a WAV file made from it (the track's own file stays): its former
    and its new path, both empty when nothing was replaced. */
struct ReplacedTrack
{
    juce::String oldPath, newPath;

    bool happened() const { return newPath.isNotEmpty(); }
};

//==============================================================================
/** The track page's edits without a display: the effects run with its cache (what Preview plays and Apply writes),
    Apply over the selected tracks, and the split at a position, each with the decode or conversion of a track that
    is not a WAV file. It asks through the prompts and runs its long work through the workers; the page keeps the
    widgets, the player and the positions. It is built on the spot for each operation, around the page's cache. */
class TrackEdits
{
public:
    TrackEdits (AppModel& model, Prompts& prompts, TrackWorkers& workers, EffectsCache& cache);

    //==============================================================================
    struct EffectsOutcome
    {
        /** What Preview plays and Apply writes: the track's own file when no effect is on, else the processed
            copy. It may name a file that does not exist when a step failed or was cancelled. */
        juce::File file;
        /** A track that was not a WAV file, decoded for the run where the user said. */
        ReplacedTrack decoded;
        /** Why the copy of the track's WAV file could not be made ("disk full", or "file or folder not found" for
            a track whose file is gone); empty when it was made or there was nothing to copy (a cancelled chooser,
            a failed decode). */
        juce::String copyFailure;
    };

    /** The effects run for the track at row: the cached copy while the row, the effects and the track's file stay
        the same; else a new copy of the track's WAV file (a non-WAV track is decoded first, into a WAV file that
        takes its place in the list), speed-corrected and then filtered. The track's file is never changed here. */
    EffectsOutcome runEffects (int row, const TrackEffects& effects);

    //==============================================================================
    struct ApplyOutcome
    {
        /** Tracks whose processed sound replaced their WAV file. */
        int tracksWritten = 0;
        std::vector<ReplacedTrack> decoded;
        /** False when the processed sound of a selected track was not made or could not be put in place (a worker
            failed or was cancelled, a copy or move failed): then no track's file was changed, unless the last step,
            a rename inside a track's own folder, failed after others had been made. */
        bool complete = true;
    };

    /** Writes the processed sound over every selected track, each once, in the order of the rows; with one selected
        row that the cache holds a copy of, the copy is written without processing again. Nothing changes without
        an effect. Every processed sound is first moved beside its track, and the tracks are replaced only once all
        of them are there: a failure leaves every track's file as it was, and a failed copy or move is shown in the
        error box with its cause. The cache is dropped afterwards. */
    ApplyOutcome apply (const juce::SparseSet<int>& selectedRows, const TrackEffects& effects);

    //==============================================================================
    struct SplitOutcome
    {
        enum class Result
        {
            /** No track at the row, or its file is gone: nothing was done. */
            noTrack,
            /** The track is not a WAV file and could not be converted: it was not split. */
            notConverted,
            /** The split worker failed or was cancelled: the track is as it was (or as its WAV conversion). */
            failed,
            /** The track was cut. */
            split
        };

        Result result = Result::noTrack;
        /** A track that was not a WAV file, converted beside the user's file first. */
        ReplacedTrack converted;
        /** The row of the second part, -1 when it was not listed (when the parts could not be put in place, which
            the error box says with its cause, the track keeps its whole sound). */
        int secondPartRow = -1;
    };

    /** Cuts the track at row at positionSeconds: the part before stays in the track's file, the rest goes to the
        first free name beside it ("Track3(2).wav") and into the next row. A track that is not a WAV file is first
        converted to a WAV file beside it, under a free name; the user's file stays as it is. */
    SplitOutcome split (int row, double positionSeconds);

private:
    ReplacedTrack decodeForEffects (int row);
    /** The error box of a processed sound that could not be put in place, with the cause below its text. */
    void showMoveFailure (const juce::String& cause);
    /** The one decode of a track to WAV (decodeToWav with the model's settings); the model stays as it is. */
    bool decodeWithWavOutput (const juce::String& sourcePath, const juce::String& wavPath);

    AppModel& model;
    Prompts& prompts;
    TrackWorkers& workers;
    EffectsCache& cache;
};
