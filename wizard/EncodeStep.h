#pragma once

#include <JuceHeader.h>
#include <vector>

#include "base/Prompts.h"
#include "base/WorkRunner.h"
#include "encoding/ConversionSettings.h"

class AppModel;

//==============================================================================
/** The encode step that Next runs on the format page: every track of the model's list becomes a file of the
    chosen output format, tagged and named, in the output folder.

    A track the output's converter cannot read is first decoded to a temporary WAV file; the result is tagged
    (Ogg Vorbis, FLAC, LAME MP3), moved under its final name ("01 - Artist - Title.ext") and the failures are
    collected into one message (a failure of the media library brings its "not found" notice instead). Only after
    a run without failures are the WAV files that are no longer wanted deleted: the recordings in Rip mode, the
    temporary WAV files otherwise (unless "Keep Original wave files").

    No file is ever written over: a decode or a conversion whose target exists takes the first free name beside
    it. In Encode mode a file of the user's that already is in the output format is not moved or changed: its
    copy in the output folder is tagged and named.

    Nothing here needs a display: the questions (encoding folder, "Save elsewhere", the messages) go to the prompt
    handler given, the conversions to the runner given (the program's progress windows; tests run them without a
    window). The media library's own error boxes, raised while it converts, go to the handler in use. */
class EncodeStep
{
public:
    EncodeStep (AppModel& model, Prompts& prompts, WorkRunner& runner);
    ~EncodeStep();

    /** Runs the whole step. True when the wizard goes on to the final page; false when it stays on the format
        page (a failure was reported, or the media library is missing). */
    bool run();

    //==============================================================================
    /** True when nothing exists at the path, or a file whose mode has a write bit that this process may write.
        Root passes access() for any file, so the mode bits are read too. */
    static bool isWritable (const juce::File& file);

private:
    enum class TrackOutcome
    {
        done,
        failed,
        stopStep
    };

    bool needsMediaLibrary() const;
    void chooseEncodingFolder();
    TrackOutcome encodeTrack (int index);
    bool decodeTrack (int index, juce::String& sourcePath, const juce::File& folder, const juce::String& title,
                      TrackOutcome& outcome);
    bool convertTrack (const juce::String& sourcePath, const juce::String& target, int trackNumber,
                       juce::String& resultPath);
    /** The model's settings with this run's encoding folder and the track's number. */
    ConversionSettings settingsFor (int trackNumber) const;
    /** The final name of a result in the output folder. */
    juce::File finalFileFor (const juce::String& title, const juce::File& file, int trackNumber) const;
    /** A file of the user's already in the output format: its copy under the final name is the result, tagged. */
    TrackOutcome copyTrackToAlbumFolder (const juce::String& title, const juce::File& file, int trackNumber);
    /** Moves a result under its final name into the output folder; returns where the result is afterwards. */
    juce::File moveTrackToAlbumFolder (const juce::String& title, const juce::File& file, int trackNumber);
    /** Picks a target the conversion may write: a free name beside an existing file, through "Save elsewhere" while it is
        not writable. An empty File when the user cancelled. */
    juce::File chooseWritableTarget (juce::File target) const;
    void keepResult (const juce::String& sourcePath, const juce::File& result);
    /** Every result still holds its file (and, when the recordings go next, none of them is one): otherwise
        its track joins the failures. */
    bool resultsAreInPlace();
    void deleteUnwantedWavFiles();
    /** Lists a track that is not done, with why on the lines below: the reason its source could not be read, and
        why its result could not be written. */
    void addFailure (const juce::String& sourcePath, const juce::File& result = {});
    /** Tags a result of a tagged format; false (a failure noted) when its tags could not be saved. */
    bool tagResult (const juce::String& title, const juce::File& file, int trackNumber, const juce::String& sourcePath);
    juce::String tr (const juce::String& text) const;

    //==============================================================================
    struct Result
    {
        juce::String source, result; // the track's source and where its result lies
    };

    AppModel& model;
    Prompts& prompts;
    WorkRunner& runner;
    juce::String encodeDestination; // the folder chosen in Encode mode; "" puts each result beside its source
    juce::StringArray temporaryFiles; // the model's temporary WAV files and those this run decodes
    std::vector<Result> results;
    juce::String failures; // "\n" + the source path of each track that failed here
    bool mediaLibraryFailed = false; // a conversion by the media library failed

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EncodeStep)
};
