#include "wizard/TrackEdits.h"

#include "app/AppModel.h"
#include "base/FileMovePair.h"
#include "base/FileRules.h"
#include "base/Prompts.h"
#include "processing/SpeedCorrection.h"
#include "wizard/TrackWorkerFailure.h"
#include "wizard/TrackWorkers.h"

#include <cerrno>

namespace
{
    bool isWavPath (const juce::String& path)
    {
        return path.endsWithIgnoreCase (".wav");
    }

    /** The file itself when nothing is there, else the first free name beside it ("Track3(2).wav"). */
    juce::File freeSiblingOf (const juce::File& file)
    {
        return firstFreeSibling (file.getParentDirectory(), file.getFileNameWithoutExtension(), file.getFileExtension(),
                                 SiblingNumbering::bracketed);
    }
}

TrackEdits::TrackEdits (AppModel& m, Prompts& p, TrackWorkers& w, EffectsCache& c)
    : model (m), prompts (p), workers (w), cache (c)
{
}

//==============================================================================
bool TrackEdits::decodeWithWavOutput (const juce::String& sourcePath, const juce::String& wavPath)
{
    if (workers.decodeToWav (model.getConversionSettings(), sourcePath, wavPath))
        return true;

    const juce::File source (sourcePath);
    showTrackWorkerFailure (model, prompts, { source }, { juce::File (wavPath) }, source);
    return false;
}

ReplacedTrack TrackEdits::decodeForEffects (int row)
{
    const auto path = model.getTrackPath (row);
    const auto track = juce::File::createFileWithoutCheckingPath (path);

    // The dialog proposes a free name; a file that is there already (the user's, another track) is never
    // replaced: the decode then goes to the first free name beside it.
    FileMovePair pair (freeSiblingOf (track.getSiblingFile (track.getFileNameWithoutExtension() + ".wav")));
    auto wavPath = pair.chooseOtherTarget (prompts);

    if (wavPath.isNotEmpty())
        wavPath = freeSiblingOf (juce::File (wavPath)).getFullPathName();

    ReplacedTrack replaced;

    if (wavPath.isNotEmpty() && decodeWithWavOutput (path, wavPath))
    {
        // The WAV takes the track's place in the list.
        row = model.indexOfTrack (path);
        model.setTrack (row, OutputFormat::wav, wavPath);
        model.setTrackCreatedByProgram (row, true);
        model.addTempFile (wavPath);
        replaced = { path, wavPath };
    }

    cache.source = wavPath.isNotEmpty() ? juce::File (wavPath) : juce::File();
    return replaced;
}

TrackEdits::EffectsOutcome TrackEdits::runEffects (int row, const TrackEffects& effects)
{
    if (! juce::isPositiveAndBelow (row, model.getNumTracks()))
        return {};

    if (cache.holds (row, effects, model.getTrackPath (row)))
        return { cache.file, {}, {} };

    const auto trackFile = juce::File::createFileWithoutCheckingPath (model.getTrackPath (row));

    if (! effects.any())
        return { trackFile, {}, {} };

    EffectsOutcome outcome;
    cache.drop();
    cache.source = trackFile;

    if (trackFile.existsAsFile() && ! isWavPath (trackFile.getFullPathName()))
    {
        outcome.decoded = decodeForEffects (row);

        if (outcome.decoded.happened())
            row = model.indexOfTrack (outcome.decoded.newPath);
    }

    cache.file = juce::File::createTempFile (juce::String (row + 1) + ".wav");
    const auto sourcePath = cache.source.getFullPathName();
    const auto sourceSize = cache.source.getSize();
    const auto sourceTime = cache.source.getLastModificationTime();

    // Without a source (a cancelled chooser, a failed decode) nothing is copied; a track whose file is gone says so.
    bool ok = false;

    if (cache.source.existsAsFile())
    {
        const auto copied = workers.copyFile (cache.source, cache.file, false);
        ok = copied.wasOk();

        if (! ok)
            outcome.copyFailure = copied.getErrorMessage();
    }
    else if (cache.source == trackFile)
    {
        outcome.copyFailure = fileErrorText (ENOENT);
    }

    if (ok && effects.speed && ! workers.correctSpeed (cache.file, SpeedCorrection::ratio45to33))
    {
        showTrackWorkerFailure (model, prompts, { cache.file }, { cache.file }, cache.source);
        cache.file.deleteFile();
        ok = false;
    }

    // A filter run that fails or is cancelled leaves no copy: nothing then plays or is applied (a run that could
    // not read its input has said so, and leaves the copy unfiltered).
    if (ok && effects.anyFilter() && ! workers.filter (cache.file, effects.denoise, effects.declick, effects.normalize))
        cache.file.deleteFile();

    cache.remember (row, effects, sourcePath, sourceSize, sourceTime);
    outcome.file = cache.file;
    return outcome;
}

//==============================================================================
void TrackEdits::showMoveFailure (const juce::String& cause)
{
    showErrorMessage (textWithReason (model.translate ("An error occured when trying to move the track"), cause),
                      prompts);
}

TrackEdits::ApplyOutcome TrackEdits::apply (const juce::SparseSet<int>& selectedRows, const TrackEffects& effects)
{
    ApplyOutcome outcome;

    const int cachedRow = cache.getRow();

    if (selectedRows.size() == 1 && selectedRows[0] == cachedRow
        && cache.holds (cachedRow, effects, model.getTrackPath (cachedRow)))
    {
        // The copy is written over the track as it is; a failure leaves the track as it was and processes nothing.
        const auto written = workers.copyFile (cache.file, cache.source, false);

        if (written.wasOk())
        {
            outcome.tracksWritten = 1;
        }
        else
        {
            outcome.complete = false;
            showMoveFailure (written.getErrorMessage());
        }
    }
    else if (effects.any())
    {
        // The rows are taken by path before the first run: a decode may change an entry's path.
        juce::StringArray paths;

        for (int k = 0; k < selectedRows.size(); ++k)
            paths.addIfNotAlreadyThere (model.getTrackPath (selectedRows[k]));

        // Each processed sound waits beside its track under a staging name until every one is there.
        struct Staged
        {
            juce::File staging, track;
        };

        std::vector<Staged> staged;

        for (auto& path : paths)
        {
            const int row = model.indexOfTrack (path);

            if (row < 0)
                continue;

            const auto run = runEffects (row, effects);

            if (run.decoded.happened())
                outcome.decoded.push_back (run.decoded);

            if (! run.file.existsAsFile() || run.file != cache.file)
            {
                // A cancelled chooser or worker has nothing to show; a worker that failed has shown its error.
                if (run.copyFailure.isNotEmpty())
                    showMoveFailure (run.copyFailure);

                outcome.complete = false;
                break;
            }

            const auto staging = makeStagingFileFor (cache.source);
            const auto moved = workers.copyFile (cache.file, staging, true);

            if (moved.failed())
            {
                showMoveFailure (moved.getErrorMessage());
                outcome.complete = false;
                break;
            }

            staged.push_back ({ staging, cache.source });
        }

        // Renames inside the tracks' own folders: what is left to fail once every processed sound has its place.
        for (auto& s : staged)
        {
            if (! outcome.complete)
                break;

            if (replaceWithStagingFile (s.staging, s.track))
            {
                ++outcome.tracksWritten;
            }
            else
            {
                showMoveFailure (fileErrorText (errno));
                outcome.complete = false;
            }
        }

        for (auto& s : staged)
            s.staging.deleteFile();
    }

    cache.drop();
    return outcome;
}

//==============================================================================
TrackEdits::SplitOutcome TrackEdits::split (int row, double positionSeconds)
{
    SplitOutcome outcome;

    if (! juce::isPositiveAndBelow (row, model.getNumTracks()))
        return outcome;

    auto track = juce::File::createFileWithoutCheckingPath (model.getTrackPath (row));

    if (! track.existsAsFile())
        return outcome;

    if (! isWavPath (track.getFullPathName()))
    {
        // The user's file stays as it is: its WAV goes to a free name beside it, and the split stops when the
        // conversion fails.
        const auto wav = firstFreeSibling (track.getParentDirectory(), track.getFileNameWithoutExtension(), ".wav",
                                           SiblingNumbering::bracketed);

        if (! decodeWithWavOutput (track.getFullPathName(), wav.getFullPathName()))
        {
            outcome.result = SplitOutcome::Result::notConverted;
            return outcome;
        }

        model.setTrack (row, OutputFormat::wav, {});
        model.setTrackPath (row, wav.getFullPathName());
        model.setTrackCreatedByProgram (row, true);
        outcome.converted = { track.getFullPathName(), wav.getFullPathName() };
        track = wav;
        cache.drop();
    }

    // The parts are written under hidden names of their own beside the track: no file that is there already is
    // written over or deleted, and a failed or cancelled split takes away only what it wrote.
    const auto first = makeStagingFileFor (track);
    auto second = makeStagingFileFor (track);

    while (second == first)
        second = makeStagingFileFor (track);

    outcome.result = SplitOutcome::Result::failed;

    if (! workers.split (track, positionSeconds, first, second))
    {
        showTrackWorkerFailure (model, prompts, { track }, { first, second }, track);
    }
    else
    {
        outcome.result = SplitOutcome::Result::split;

        // The second part is put in place first: once the first part replaces the track, both halves are listed.
        const auto secondPlace = firstFreeSibling (track.getParentDirectory(), track.getFileNameWithoutExtension(),
                                                   track.getFileExtension(), SiblingNumbering::bracketed);

        auto placed = copyOrMoveFile (second, secondPlace, true);

        if (placed.wasOk())
            placed = copyOrMoveFile (first, track, true);

        if (placed.wasOk())
        {
            model.insertTrack (row + 1, secondPlace.getFullPathName(), OutputFormat::wav, true);
            outcome.secondPartRow = row + 1;
        }
        else
        {
            // The track keeps its whole sound: the second part goes again.
            secondPlace.deleteFile();
            showMoveFailure (placed.getErrorMessage());
        }

        cache.drop();
    }

    first.deleteFile();
    second.deleteFile();
    return outcome;
}
