#include "wizard/TrackEdits.h"

#include "app/AppModel.h"
#include "base/FileMovePair.h"
#include "base/FileRules.h"
#include "processing/SpeedCorrection.h"
#include "wizard/TrackWorkers.h"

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
    return workers.decodeToWav (model.getConversionSettings(), sourcePath, wavPath);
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
        return { cache.file, {} };

    const auto trackFile = juce::File::createFileWithoutCheckingPath (model.getTrackPath (row));

    if (! effects.any())
        return { trackFile, {} };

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

    bool ok = cache.source.existsAsFile() && workers.copyFile (cache.source, cache.file, false);

    if (ok && effects.speed && ! workers.correctSpeed (cache.file, SpeedCorrection::ratio45to33))
    {
        cache.file.deleteFile();
        ok = false;
    }

    // A filter run that fails or is cancelled leaves no copy: nothing then plays or is applied.
    if (ok && effects.anyFilter())
        workers.filter (cache.file, effects.denoise, effects.declick, effects.normalize);

    cache.remember (row, effects, sourcePath, sourceSize, sourceTime);
    outcome.file = cache.file;
    return outcome;
}

//==============================================================================
TrackEdits::ApplyOutcome TrackEdits::apply (const juce::SparseSet<int>& selectedRows, const TrackEffects& effects)
{
    ApplyOutcome outcome;

    const int cachedRow = cache.getRow();

    if (selectedRows.size() == 1 && selectedRows[0] == cachedRow
        && cache.holds (cachedRow, effects, model.getTrackPath (cachedRow))
        && workers.copyFile (cache.file, cache.source, false))
    {
        outcome.tracksWritten = 1;
    }
    else if (effects.any())
    {
        // The rows are taken by path before the first run: a decode may change an entry's path.
        juce::StringArray paths;

        for (int k = 0; k < selectedRows.size(); ++k)
            paths.addIfNotAlreadyThere (model.getTrackPath (selectedRows[k]));

        for (auto& path : paths)
        {
            const int row = model.indexOfTrack (path);

            if (row < 0)
                continue;

            const auto run = runEffects (row, effects);

            if (run.decoded.happened())
                outcome.decoded.push_back (run.decoded);

            if (run.file.existsAsFile() && run.file == cache.file && copyOrMoveFile (cache.file, cache.source, true))
                ++outcome.tracksWritten;
        }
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

    if (workers.split (track, positionSeconds, first, second))
    {
        outcome.result = SplitOutcome::Result::split;

        // The second part is put in place first: once the first part replaces the track, both halves are listed.
        const auto secondPlace = firstFreeSibling (track.getParentDirectory(), track.getFileNameWithoutExtension(),
                                                   track.getFileExtension(), SiblingNumbering::bracketed);

        if (copyOrMoveFile (second, secondPlace, true) && copyOrMoveFile (first, track, true))
        {
            model.insertTrack (row + 1, secondPlace.getFullPathName(), OutputFormat::wav, true);
            outcome.secondPartRow = row + 1;
        }
        else
        {
            secondPlace.deleteFile();
        }

        cache.drop();
    }

    first.deleteFile();
    second.deleteFile();
    return outcome;
}
