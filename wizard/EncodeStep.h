#pragma once

#include <JuceHeader.h>
#include "encoding/Convertor.h"
#include <memory>
#include <vector>

class AppModel;

//==============================================================================
/** The encode step that Next runs on the format page: every track of the model's list becomes a file of the
    chosen output format, tagged and named, in the output folder.

    A track the output's converter cannot read is first decoded to a temporary WAV file; the result is tagged
    (Ogg Vorbis, FLAC, LAME MP3), moved under its final name ("01 - Artist - Title.ext") and the failures are
    collected into one message (a failure of the media library brings its "not found" notice instead). Only after
    a run without failures are the WAV files that are no longer wanted deleted: the recordings in Rip mode, the
    temporary WAV files otherwise (unless "Keep Original wave files").

    No file is ever written over a track, the source being converted or an earlier result of the run: a decode
    takes the first free name beside its proposed one, and so does a conversion target that names such a file.
    The questions (encoding folder, "Save elsewhere", the messages) go through the program's prompts. */
class EncodeStep
{
public:
    explicit EncodeStep (AppModel& model);
    ~EncodeStep();

    /** Runs the whole step. True when the wizard goes on to the final page; false when it stays on the format
        page (a failure was reported, or the media library is missing). */
    bool run();

    //==============================================================================
    /** The converter of an output-format code (WAV for codes that are not listed). */
    static std::unique_ptr<Convertor> makeConvertor (int outputFormat);
    /** The extension, with its dot, of an output-format code's files. */
    static juce::String extensionFor (int outputFormat);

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
    bool decodeToWav (int index, juce::String& sourcePath, const juce::File& folder, const juce::String& title,
                      TrackOutcome& outcome);
    bool convertTrack (const juce::String& sourcePath, const juce::String& target, juce::String& resultPath);
    /** Moves a result under its final name into the output folder; returns where the result is afterwards. */
    juce::File moveTrackToAlbumFolder (const juce::String& title, const juce::File& file, int trackNumber);
    /** Picks a target the conversion may write: away from protected files, through "Save elsewhere" while it is
        not writable. An empty File when the user cancelled. */
    juce::File chooseWritableTarget (juce::File target) const;
    bool isProtected (const juce::File& file) const;
    void keepResult (const juce::String& sourcePath, const juce::File& result);
    bool resultsContain (const juce::String& path) const;
    /** Every result still holds its file (and, when the recordings go next, none of them is one): otherwise
        its track joins the failures. */
    bool resultsAreInPlace();
    void deleteUnwantedWavFiles();
    void addFailure (const juce::String& sourcePath);
    juce::String tr (const juce::String& text) const;

    //==============================================================================
    struct Result
    {
        juce::String source, result; // the track's source and where its result lies
    };

    AppModel& model;
    juce::StringArray temporaryFiles; // the model's temporary WAV files and those this run decodes
    juce::StringArray originalTracks; // the track paths when the run started
    std::vector<Result> results;
    juce::String currentSource;
    juce::String failures; // "\n" + the source path of each track that failed here
    bool mediaLibraryFailed = false; // a conversion by the media library failed

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EncodeStep)
};
