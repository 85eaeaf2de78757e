#include "wizard/EncodeStep.h"

#include "app/AppModel.h"
#include "base/FileMovePair.h"
#include "base/FileRules.h"
#include "base/CheckedAudioInput.h"
#include "base/Prompts.h"
#include "encoding/AiffConvertor.h"
#include "encoding/FlacConvertor.h"
#include "encoding/ITunesConvertors.h"
#include "encoding/ITunesNotFound.h"
#include "encoding/Mp3LameConvertor.h"
#include "encoding/OggConvertor.h"
#include "encoding/Tagging.h"
#include "encoding/WavConvertor.h"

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

    /** Runs a media-library worker and takes the final path it gave its result. */
    template <typename Worker>
    bool runMediaLibraryWorker (const juce::String& source, const juce::String& target, AppModel& model,
                                juce::String& resultPath)
    {
        Worker worker (source, target, &model);
        worker.runThread (juce::Thread::Priority::normal);
        resultPath = worker.getDestination();
        return worker.getResult();
    }
} // namespace

//==============================================================================
EncodeStep::EncodeStep (AppModel& m) : model (m) {}

EncodeStep::~EncodeStep() = default;

juce::String EncodeStep::tr (const juce::String& text) const
{
    return model.translate (text);
}

std::unique_ptr<Convertor> EncodeStep::makeConvertor (int outputFormat)
{
    switch (outputFormat)
    {
        case OutputFormat::itunesAac:
            return std::make_unique<AacConvertor>();
        case OutputFormat::itunesLossless:
            return std::make_unique<AppleLosslessConvertor>();
        case OutputFormat::aiff:
            return std::make_unique<AiffConvertor>();
        case OutputFormat::oggVorbis:
            return std::make_unique<OggConvertor>();
        case OutputFormat::flac:
            return std::make_unique<FlacConvertor>();
        case OutputFormat::itunesMp3:
            return std::make_unique<Mp3Convertor>();
        case OutputFormat::lameMp3:
            return std::make_unique<Mp3LameConvertor>();
        default:
            return std::make_unique<WavConvertor>();
    }
}

juce::String EncodeStep::extensionFor (int outputFormat)
{
    switch (outputFormat)
    {
        case OutputFormat::itunesAac:
        case OutputFormat::itunesLossless:
            return ".m4a";
        case OutputFormat::aiff:
            return ".aiff";
        case OutputFormat::oggVorbis:
            return ".ogg";
        case OutputFormat::flac:
            return ".flac";
        case OutputFormat::itunesMp3:
        case OutputFormat::lameMp3:
            return ".mp3";
        default:
            return ".wav";
    }
}

bool EncodeStep::isWritable (const juce::File& file)
{
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return ! file.exists();

    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
           && ::access (file.getFullPathName().toRawUTF8(), W_OK) == 0;
}

//==============================================================================
bool EncodeStep::run()
{
    if (model.getNumTracks() == 0)
        return true;

    if (needsMediaLibrary() && ! checkMediaLibraryInstalled (model))
        return false;

    copyCoversToAlbumFolder (model);
    chooseEncodingFolder();

    for (const auto& path : model.getTempFiles())
        temporaryFiles.add (path);

    for (int i = 0; i < model.getNumTracks(); ++i)
        originalTracks.add (model.getTrackPath (i));

    for (int i = 0; i < model.getNumTracks(); ++i)
        if (encodeTrack (i) == TrackOutcome::stopStep)
            return false;

    if (failures.isEmpty() && ! mediaLibraryFailed)
        resultsAreInPlace();

    // A conversion the media library failed brings its notice; what failed here is listed in the message.
    if (mediaLibraryFailed)
        showITunesNotFound (model);

    if (failures.isNotEmpty())
        showErrorMessage (tr ("Can't convert audio files !\nLeavings wav files as is:\n") + failures);

    if (mediaLibraryFailed || failures.isNotEmpty())
        return false;

    deleteUnwantedWavFiles();
    return true;
}

bool EncodeStep::needsMediaLibrary() const
{
    const int output = model.getOutputFormat();

    if (isMediaLibraryFormat (output))
        return true;

    for (int i = 0; i < model.getNumTracks(); ++i)
        if (needsDecode (model.getTrackFormat (i), output)
            && WavConvertor::localDecoderFor (model.getTrackPath (i)) == nullptr)
            return true;

    return false;
}

void EncodeStep::chooseEncodingFolder()
{
    model.setEncodeDestination ({});

    if (model.getProjectType() != ProjectType::encodeFiles)
        return;

    const auto folder =
        Prompts::get().chooseDirectory (tr ("Please select the encoding destination"), juce::File (model.getRootDir()));

    // Cancelled: every result is written beside its source.
    if (folder != juce::File() && folder.isDirectory())
        model.setEncodeDestination (folder.getFullPathName());
}

void EncodeStep::addFailure (const juce::String& sourcePath)
{
    failures << "\n" << sourcePath;

    // When the file itself could not be read, why, on the line below its path.
    const auto reason = CheckedAudioInput::getLastFailureReason (juce::File (sourcePath));

    if (reason.isNotEmpty())
        failures << "\n" << reason;
}

//==============================================================================
EncodeStep::TrackOutcome EncodeStep::encodeTrack (int index)
{
    auto sourcePath = model.getTrackPath (index);
    const juce::File trackFile (sourcePath);
    const auto title = trackFile.getFileNameWithoutExtension();
    const auto folder = model.getEncodeDestination().isNotEmpty() ? juce::File (model.getEncodeDestination())
                                                                  : trackFile.getParentDirectory();
    const int output = model.getOutputFormat();
    const int trackNumber = index + 1;

    if (needsDecode (model.getTrackFormat (index), output))
    {
        TrackOutcome outcome = TrackOutcome::done;
        if (! decodeToWav (index, sourcePath, folder, title, outcome))
            return outcome;
    }

    model.setCurrentTrackNumber (trackNumber);

    // Already in the output format (also a track just decoded for a WAV output): the file itself is the result.
    if (model.getTrackFormat (index) == output)
    {
        const juce::File source (sourcePath);
        if (output > OutputFormat::aiff)
            tagEncodedFile (model, title, source, trackNumber);
        keepResult (sourcePath, moveTrackToAlbumFolder (title, source, trackNumber));
        return TrackOutcome::done;
    }

    currentSource = sourcePath;
    const auto target = chooseWritableTarget (folder.getChildFile (fitFileName (title, extensionFor (output))));

    if (target == juce::File())
    {
        addFailure (sourcePath);
        return TrackOutcome::failed;
    }

    juce::String resultPath;
    const bool targetExisted = target.exists();

    if (! convertTrack (sourcePath, target.getFullPathName(), resultPath))
    {
        // What a failed conversion left at a name that was free is only its partial (or empty) file.
        if (! targetExisted && target.existsAsFile())
            target.deleteFile();

        if (isMediaLibraryFormat (output))
            mediaLibraryFailed = true;
        else
            addFailure (sourcePath);
        return TrackOutcome::failed;
    }

    // A temporary WAV source goes at once; the MP3 encoder's sources wait for the end of the run.
    if (output != OutputFormat::lameMp3 && ! model.getKeepWaves() && temporaryFiles.contains (sourcePath))
        juce::File (sourcePath).deleteFile();

    if (isMediaLibraryFormat (output))
    {
        // The media library tagged its result and gave it its final name itself.
        keepResult (sourcePath, juce::File (resultPath));
        return TrackOutcome::done;
    }

    if (output > OutputFormat::aiff)
        tagEncodedFile (model, title, target, trackNumber);

    keepResult (sourcePath, moveTrackToAlbumFolder (title, target, trackNumber));
    return TrackOutcome::done;
}

bool EncodeStep::decodeToWav (int index, juce::String& sourcePath, const juce::File& folder, const juce::String& title,
                              TrackOutcome& outcome)
{
    const int rememberedOutput = model.getOutputFormat();
    const auto rememberedDestination = model.getEncodeDestination();

    // The decode never replaces a file: it takes the first free name beside the proposed one. With no encoding
    // folder the media library leaves its result exactly there.
    const auto wav = firstFreeSibling (folder, title, ".wav");
    const bool throughMediaLibrary = WavConvertor::localDecoderFor (sourcePath) == nullptr;

    model.setOutputFormat (OutputFormat::wav);
    model.setDecodingToWav (true);
    model.setEncodeDestination ({});

    const bool decoded = WavConvertor().convert (sourcePath, wav.getFullPathName(), &model) && hasContent (wav);

    model.setEncodeDestination (rememberedDestination);
    model.setDecodingToWav (false);
    model.setOutputFormat (rememberedOutput);

    if (! decoded)
    {
        // The name was free: whatever lies there now is what the failed decode left.
        if (wav.existsAsFile())
            wav.deleteFile();

        if (throughMediaLibrary)
        {
            showITunesNotFound (model);
            outcome = TrackOutcome::stopStep;
        }
        else
        {
            addFailure (sourcePath);
            outcome = TrackOutcome::failed;
        }
        return false;
    }

    sourcePath = wav.getFullPathName();

    // For a WAV output the decoded file is the result itself, not a temporary file.
    if (rememberedOutput != OutputFormat::wav)
        temporaryFiles.add (sourcePath);

    model.setTrack (index, OutputFormat::wav, sourcePath);
    return true;
}

bool EncodeStep::convertTrack (const juce::String& sourcePath, const juce::String& target, juce::String& resultPath)
{
    switch (model.getOutputFormat())
    {
        case OutputFormat::itunesAac:
            return runMediaLibraryWorker<AacConvertorThread> (sourcePath, target, model, resultPath)
                   && hasContent (juce::File (resultPath));
        case OutputFormat::itunesLossless:
            return runMediaLibraryWorker<AppleLosslessConvertorThread> (sourcePath, target, model, resultPath)
                   && hasContent (juce::File (resultPath));
        case OutputFormat::itunesMp3:
            return runMediaLibraryWorker<Mp3ConvertorThread> (sourcePath, target, model, resultPath)
                   && hasContent (juce::File (resultPath));
        default:
            break;
    }

    resultPath = target;
    return makeConvertor (model.getOutputFormat())->convert (sourcePath, target, &model)
           && hasContent (juce::File (target));
}

bool EncodeStep::isProtected (const juce::File& file) const
{
    const auto path = file.getFullPathName();
    return path == currentSource || originalTracks.contains (path) || model.containsTrack (path)
           || resultsContain (path);
}

juce::File EncodeStep::chooseWritableTarget (juce::File target) const
{
    for (;;)
    {
        // Never over a track, the source itself or an earlier result: the first free name beside it.
        if (isProtected (target))
        {
            target = firstFreeSibling (target.getParentDirectory(), target.getFileNameWithoutExtension(),
                                       target.getFileExtension());
            continue;
        }

        if (isWritable (target))
            return target;

        const auto chosen = FileMovePair (target).chooseOtherTarget();
        if (chosen.isEmpty())
            return {};

        target = juce::File (chosen);
    }
}

juce::File EncodeStep::moveTrackToAlbumFolder (const juce::String& title, const juce::File& file, int trackNumber)
{
    if (isMediaLibraryFormat (model.getOutputFormat()))
        return file;

    const juce::File folder (model.getEncodeDestination().isNotEmpty() ? model.getEncodeDestination()
                                                                       : model.getDestDir());
    const auto newFile = folder.getChildFile (
        encodedTrackName (title, model.getArtist(), model.getAddTrackNumbers(), trackNumber, file.getFileExtension()));

    if (newFile.getFullPathName() == file.getFullPathName())
        return file;

    if (newFile.exists())
    {
        // The name is taken: the user may put the result elsewhere; cancelling leaves it where it is.
        const auto chosen = FileMovePair (file, newFile).chooseOtherTarget();
        return chosen.isNotEmpty() ? juce::File (chosen) : file;
    }

    if (! file.moveFileTo (newFile))
    {
        showErrorMessage (tr ("An error occured when trying to move the track"));
        return file;
    }

    return newFile;
}

void EncodeStep::keepResult (const juce::String& sourcePath, const juce::File& result)
{
    results.push_back ({ sourcePath, result.getFullPathName() });

    // A result is never deleted as a temporary file, also when it is one (a WAV output).
    temporaryFiles.removeString (result.getFullPathName());
}

bool EncodeStep::resultsContain (const juce::String& path) const
{
    for (const auto& r : results)
        if (r.result == path)
            return true;
    return false;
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
    if (model.getKeepWaves())
        return;

    if (model.getProjectType() == ProjectType::ripVinyls && model.getOutputFormat() != OutputFormat::wav)
    {
        model.deleteAllTrackFiles (false);
        return;
    }

    for (int i = temporaryFiles.size(); --i >= 0;)
    {
        const juce::File file (temporaryFiles[i]);
        if (file.existsAsFile())
            file.deleteFile();
    }
}
