#include "wizard/EncodeStep.h"

#include "app/AppModel.h"
#include "base/FileMovePair.h"
#include "base/FileRules.h"
#include "base/CheckedAudioInput.h"
#include "base/Prompts.h"
#include "base/VerifiedOutput.h"
#include "encoding/Convertor.h"
#include "encoding/FormatConvertor.h"
#include "encoding/ITunesConversion.h"
#include "encoding/ITunesNotFound.h"
#include "encoding/Tagging.h"
#include "encoding/WavDecode.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** A track is decoded to WAV first when the output's converter cannot read it: every non-WAV track before a
    format this program writes, only a FLAC track before a media-library format. */
    bool needsDecode (int trackFormat, int outputFormat)
    {
        return trackFormat != outputFormat && trackFormat != OutputFormat::wav
               && (! isMediaLibraryFormat (outputFormat) || trackFormat == OutputFormat::flac);
    }

    /** A conversion only counts when its file is there and holds something. */
    bool hasContent (const juce::File& file)
    {
        return file.existsAsFile() && file.getSize() > 0;
    }
} // namespace

//==============================================================================
EncodeStep::EncodeStep (AppModel& m, Prompts& p, WorkRunner& r) : model (m), prompts (p), runner (r) {}

EncodeStep::~EncodeStep() = default;

juce::String EncodeStep::tr (const juce::String& text) const
{
    return model.translate (text);
}

bool EncodeStep::isWritable (const juce::File& file)
{
    const auto canWrite = [] (const juce::File& f)
    {
        struct stat info;
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0
               && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
               && ::access (f.getFullPathName().toRawUTF8(), W_OK) == 0;
    };

    // Nothing there: the file can be made when its folder takes new files.
    if (! file.exists())
        return canWrite (file.getParentDirectory());

    return canWrite (file);
}

//==============================================================================
bool EncodeStep::run()
{
    if (model.getNumTracks() == 0)
        return true;

    if (needsMediaLibrary() && ! checkMediaLibraryInstalled (model.getTranslator(), prompts))
        return false;

    // A cover that could not be copied is told with the failures at the end.
    for (const auto& cover : copyCoversToAlbumFolder (model.getConversionSettings().tags, model.getDestDir()))
        failures << "\n" << cover.cover.getFullPathName() << "\n" << cover.cause;
    chooseEncodingFolder();

    for (const auto& path : model.getTempFiles())
        temporaryFiles.add (path);

    for (int i = 0; i < model.getNumTracks(); ++i)
        if (encodeTrack (i) == TrackOutcome::stopStep)
            return false;

    if (failures.isEmpty() && ! mediaLibraryFailed)
        resultsAreInPlace();

    // A conversion the media library failed brings its notice; what failed here is listed in the message.
    if (mediaLibraryFailed)
        showITunesNotFound (model.getTranslator(), prompts);

    if (failures.isNotEmpty())
        showErrorMessage (tr ("Can't convert audio files !\nLeavings wav files as is:\n") + failures, prompts);

    if (mediaLibraryFailed || failures.isNotEmpty())
        return false;

    deleteUnwantedWavFiles();

    // Every track is done: a later run starts over with all of them.
    model.clearEncodedTracks();
    return true;
}

bool EncodeStep::needsMediaLibrary() const
{
    const int output = model.getOutputFormat();

    if (isMediaLibraryFormat (output))
        return true;

    for (int i = 0; i < model.getNumTracks(); ++i)
        if (needsDecode (model.getTrackFormat (i), output)
            && FormatConvertor::localDecoderFor (model.getTrackPath (i)) == nullptr)
            return true;

    return false;
}

void EncodeStep::chooseEncodingFolder()
{
    encodeDestination = {};

    if (model.getProjectType() != ProjectType::encodeFiles)
        return;

    const auto folder =
        prompts.chooseDirectory (tr ("Please select the encoding destination"), juce::File (model.getRootDir()));

    // Cancelled: every result is written beside its source.
    if (folder != juce::File() && folder.isDirectory())
        encodeDestination = folder.getFullPathName();
}

bool EncodeStep::tagResult (const juce::String& title, const juce::File& file, int trackNumber,
                            const juce::String& sourcePath)
{
    if (model.getOutputFormat() <= OutputFormat::aiff)
        return true;

    const auto tagged = tagEncodedFile (settingsFor (trackNumber), title, file, trackNumber);

    if (tagged.wasOk())
        return true;

    // The file could not take its tags (a full disk, a file-size limit): the track is not done.
    failures << "\n"
             << sourcePath << "\n"
             << file.getFullPathName() << ": " << tr ("the tags could not be written") << " ("
             << tagged.getErrorMessage() << ")";
    return false;
}

void EncodeStep::addFailure (const juce::String& sourcePath, const juce::File& result)
{
    failures << "\n" << sourcePath;

    // When the file itself could not be read, why, on the line below its path.
    const auto reason = CheckedAudioInput::getLastFailureReason (juce::File (sourcePath));

    if (reason.isNotEmpty())
        failures << "\n" << reason;

    // When its result could not be written (a full disk...), why, below.
    const auto written = result == juce::File() ? juce::String() : VerifiedOutput::getLastFailureTextFor (result);

    if (written.isNotEmpty())
        failures << "\n" << result.getFullPathName() << ": " << written;
}

//==============================================================================
EncodeStep::TrackOutcome EncodeStep::encodeTrack (int index)
{
    auto sourcePath = model.getTrackPath (index);
    const juce::File trackFile (sourcePath);
    const auto title = trackFile.getFileNameWithoutExtension();
    const auto folder =
        encodeDestination.isNotEmpty() ? juce::File (encodeDestination) : trackFile.getParentDirectory();
    const int output = model.getOutputFormat();
    const int trackNumber = index + 1;

    // Done by an earlier run that ended with failures: its result stays as it is.
    if (const auto done = model.getEncodedResult (sourcePath, output);
        done.isNotEmpty() && hasContent (juce::File (done)))
    {
        results.push_back ({ sourcePath, done });
        return TrackOutcome::done;
    }

    if (needsDecode (model.getTrackFormat (index), output))
    {
        TrackOutcome outcome = TrackOutcome::done;
        if (! decodeTrack (index, sourcePath, folder, title, outcome))
            return outcome;
    }

    // Already in the output format (also a track just decoded for a WAV output): no conversion. A file of the
    // user's (Encode mode) stays where it is as it is: its copy is the result. This program's own file (a
    // recording, a decode) is itself the result.
    if (model.getTrackFormat (index) == output)
    {
        const juce::File source (sourcePath);

        if (model.getProjectType() == ProjectType::encodeFiles && ! model.isTrackCreatedByProgram (index))
            return copyTrackToAlbumFolder (title, source, trackNumber);

        if (! tagResult (title, source, trackNumber, sourcePath))
            return TrackOutcome::failed;
        keepResult (sourcePath, moveTrackToAlbumFolder (title, source, trackNumber));
        return TrackOutcome::done;
    }
    const auto target = chooseWritableTarget (childFileNamed (folder, fitFileName (title, extensionFor (output))));

    if (target == juce::File())
    {
        addFailure (sourcePath);
        return TrackOutcome::failed;
    }

    juce::String resultPath;
    const bool targetExisted = target.exists();

    if (! convertTrack (sourcePath, target.getFullPathName(), trackNumber, resultPath))
    {
        // What a failed conversion left at a name that was free is only its partial (or empty) file.
        if (! targetExisted && target.existsAsFile())
            target.deleteFile();

        if (isMediaLibraryFormat (output))
            mediaLibraryFailed = true;
        else
            addFailure (sourcePath, target);
        return TrackOutcome::failed;
    }

    // A temporary WAV source goes at once; the MP3 encoder's sources wait for the end of the run.
    if (output != OutputFormat::lameMp3 && ! model.getKeepWaves() && temporaryFiles.contains (sourcePath)
        && juce::File (sourcePath).deleteFile())
    {
        model.removeTempFile (sourcePath);
    }

    if (isMediaLibraryFormat (output))
    {
        // The media library tagged its result and gave it its final name itself.
        keepResult (sourcePath, juce::File (resultPath));
        return TrackOutcome::done;
    }

    if (! tagResult (title, target, trackNumber, sourcePath))
        return TrackOutcome::failed;

    keepResult (sourcePath, moveTrackToAlbumFolder (title, target, trackNumber));
    return TrackOutcome::done;
}

bool EncodeStep::decodeTrack (int index, juce::String& sourcePath, const juce::File& folder, const juce::String& title,
                              TrackOutcome& outcome)
{
    // The decode never replaces a file: it takes the first free name beside the proposed one, where the decode
    // leaves its result.
    const auto wav = firstFreeSibling (folder, title, ".wav");
    const bool throughMediaLibrary = FormatConvertor::localDecoderFor (sourcePath) == nullptr;

    const bool decoded = decodeToWav (model.getConversionSettings(), sourcePath, wav.getFullPathName(), runner);

    if (! decoded)
    {
        // The name was free: whatever lies there now is what the failed decode left.
        if (wav.existsAsFile())
            wav.deleteFile();

        if (throughMediaLibrary)
        {
            showITunesNotFound (model.getTranslator(), prompts);
            outcome = TrackOutcome::stopStep;
        }
        else
        {
            addFailure (sourcePath, wav);
            outcome = TrackOutcome::failed;
        }
        return false;
    }

    sourcePath = wav.getFullPathName();

    // For a WAV output the decoded file is the result itself, not a temporary file. The model keeps the others
    // until a run deletes or keeps them, also when this run ends with failures.
    if (model.getOutputFormat() != OutputFormat::wav)
    {
        temporaryFiles.add (sourcePath);
        model.addTempFile (sourcePath);
    }

    model.setTrack (index, OutputFormat::wav, sourcePath);
    model.setTrackCreatedByProgram (index, true);
    return true;
}

bool EncodeStep::convertTrack (const juce::String& sourcePath, const juce::String& target, int trackNumber,
                               juce::String& resultPath)
{
    const auto settings = settingsFor (trackNumber);

    // The media library gives its result its final name itself: resultPath tells where it is.
    return makeConvertor (settings.outputFormat)->convert (sourcePath, target, settings, runner, &resultPath)
           && hasContent (juce::File (resultPath));
}

ConversionSettings EncodeStep::settingsFor (int trackNumber) const
{
    auto settings = model.getConversionSettings();
    settings.encodeDestination = encodeDestination;
    settings.trackNumber = trackNumber;
    return settings;
}

juce::File EncodeStep::chooseWritableTarget (juce::File target) const
{
    for (;;)
    {
        // Never over a file this run did not write (a track, the source, a file of the user's, an earlier
        // result): the first free name beside it.
        if (target.exists())
        {
            target = firstFreeSibling (target.getParentDirectory(), target.getFileNameWithoutExtension(),
                                       target.getFileExtension());
            continue;
        }

        if (isWritable (target))
            return target;

        const auto chosen = FileMovePair (target).chooseOtherTarget (prompts);
        if (chosen.isEmpty())
            return {};

        target = juce::File (chosen);
    }
}

juce::File EncodeStep::moveTrackToAlbumFolder (const juce::String& title, const juce::File& file, int trackNumber)
{
    if (isMediaLibraryFormat (model.getOutputFormat()))
        return file;

    const auto newFile = finalFileFor (title, file, trackNumber);

    if (newFile.getFullPathName() == file.getFullPathName())
        return file;

    if (newFile.exists())
    {
        // The name is taken: the user may put the result elsewhere; cancelling leaves it where it is.
        const auto chosen = FileMovePair (file, newFile).chooseOtherTarget (prompts);
        return chosen.isNotEmpty() ? juce::File (chosen) : file;
    }

    // Checked as every move is: across file systems the file goes only once its copy is whole.
    if (const auto moved = copyOrMoveFile (file, newFile, true); moved.failed())
    {
        showErrorMessage (
            textWithReason (tr ("An error occured when trying to move the track"), moved.getErrorMessage()), prompts);
        return file;
    }

    return newFile;
}

EncodeStep::TrackOutcome EncodeStep::copyTrackToAlbumFolder (const juce::String& title, const juce::File& file,
                                                             int trackNumber)
{
    const auto newFile = finalFileFor (title, file, trackNumber);

    // The file already lies under its final name: it is its own result, left as it is.
    if (newFile.getFullPathName() == file.getFullPathName())
    {
        keepResult (file.getFullPathName(), file);
        return TrackOutcome::done;
    }

    auto copy = newFile;

    if (newFile.exists())
    {
        // The name is taken: the user may put the copy elsewhere; cancelling makes no copy.
        const auto chosen = FileMovePair (newFile).chooseOtherTarget (prompts);

        if (chosen.isEmpty())
        {
            keepResult (file.getFullPathName(), file);
            return TrackOutcome::done;
        }

        copy = juce::File (chosen);
    }

    if (const auto copied = copyOrMoveFile (file, copy, false); copied.failed())
    {
        failures << "\n"
                 << file.getFullPathName() << "\n"
                 << copy.getFullPathName() << ": " << copied.getErrorMessage();
        return TrackOutcome::failed;
    }

    if (! tagResult (title, copy, trackNumber, file.getFullPathName()))
    {
        copy.deleteFile(); // this run's copy, not yet a result
        return TrackOutcome::failed;
    }

    keepResult (file.getFullPathName(), copy);
    return TrackOutcome::done;
}

juce::File EncodeStep::finalFileFor (const juce::String& title, const juce::File& file, int trackNumber) const
{
    const juce::File folder (encodeDestination.isNotEmpty() ? encodeDestination : model.getDestDir());
    return childFileNamed (folder, encodedTrackName (title, model.getArtist(), model.getAddTrackNumbers(), trackNumber,
                                                     file.getFileExtension()));
}

void EncodeStep::keepResult (const juce::String& sourcePath, const juce::File& result)
{
    results.push_back ({ sourcePath, result.getFullPathName() });
    model.addEncodedTrack ({ sourcePath, result.getFullPathName(), model.getOutputFormat() });

    // A result is never deleted as a temporary file, also when it is one (a WAV output).
    temporaryFiles.removeString (result.getFullPathName());
    model.removeTempFile (result.getFullPathName());
}

bool EncodeStep::resultsAreInPlace()
{
    const bool recordingsGo = model.getProjectType() == ProjectType::ripVinyls
                              && model.getOutputFormat() != OutputFormat::wav && ! model.getKeepWaves();

    for (const auto& r : results)
    {
        const juce::File file (r.result);

        // Rip mode deletes the listed recordings next: a result that is not at its place, or that is one of
        // them, keeps every recording.
        if (! hasContent (file) || (recordingsGo && model.containsTrack (r.result)))
            addFailure (r.source);
    }

    return failures.isEmpty();
}

void EncodeStep::deleteUnwantedWavFiles()
{
    // Kept: they are the user's now, and no later run deletes them.
    if (model.getKeepWaves())
    {
        for (const auto& path : temporaryFiles)
            model.removeTempFile (path);
        return;
    }

    if (model.getProjectType() == ProjectType::ripVinyls && model.getOutputFormat() != OutputFormat::wav)
    {
        model.deleteAllTrackFiles (false);
        return;
    }

    for (int i = temporaryFiles.size(); --i >= 0;)
    {
        const juce::File file (temporaryFiles[i]);
        if (! file.existsAsFile() || file.deleteFile())
            model.removeTempFile (temporaryFiles[i]);
    }
}
