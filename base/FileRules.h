#pragma once

#include <JuceHeader.h>

/** Copies or moves a file onto target, replacing an existing target only once the new contents are complete: they
    are first put in a hidden sibling of the target and then renamed over it, so a failure leaves the target as
    it was (and, for a move, the source in place). A move within one file system is a rename; across file systems
    the source is deleted only after its copy has replaced the target. Copying or moving a file onto its own path
    succeeds and leaves it alone. shouldStop, when given, is asked before the work and between the chunks of a copy:
    a stopped copy removes its partial contents and leaves the target, and the source of a move, as they were.
    A failure's message is its cause in a few words ("disk full", "permission denied"...). */
juce::Result copyOrMoveFile (const juce::File& source, const juce::File& target, bool move,
                             const std::function<bool()>& shouldStop = {});

/** The cause of a failed file operation in a few words, for the line below a box's text: "disk full",
    "permission denied", "file name too long"... from the system's error number. */
juce::String fileErrorText (int errorNumber);

/** The cause of a write to file that did not reach the disk in full, when the error number was not seen (a short
    write reports none): the file-size limit the file has reached, a full disk, or else the error number given. */
juce::String writeFailureText (const juce::File& file, int errorNumber);

/** A hidden sibling of the target that does not exist yet, for a result to be written into before it replaces the
    target (so that a failed run leaves the target as it was, and nothing that stood there before is taken for the
    result). Its name has a fixed length, whatever the target's: ".sulcora-" + 16 hex digits + ".partial". */
juce::File makeStagingFileFor (const juce::File& target);

/** The pattern of the staging names, for what a crash left behind. */
constexpr const char* stagingNamePrefix = ".sulcora-";
constexpr const char* stagingNameSuffix = ".partial";

/** True for a name that makeStagingFileFor gives. */
bool isStagingFile (const juce::File& file);

/** Renames the finished staging file over the target in one step (an existing target is replaced). */
bool replaceWithStagingFile (const juce::File& staging, const juce::File& target);

/** Writes the bytes as the new contents of target: into a staging file through a verified output, which then
    replaces the target in one step. A failure, with its cause, leaves the target as it was and no staging file. */
juce::Result replaceFileContents (const juce::File& target, const void* data, size_t numBytes);

/** The folder of the running program file, where its language files and the two stand-in libraries lie. */
juce::File programFolder();

//==============================================================================
/** The longest file name, in bytes of UTF-8, that the file systems take. */
constexpr int maxFileNameBytes = 255;

/** The file of exactly that name directly inside folder. Unlike File::getChildFile, which takes a name beginning
    with "~" for a home folder and one beginning with "./" or "../" for a path, every name stays inside the folder
    (the name must be a single legal name, neither "" nor "." nor ".."). */
juce::File childFileNamed (const juce::File& folder, const juce::String& name);

/** The text without its last characters, so that it holds at most the given number of UTF-8 bytes. */
juce::String cutToUtf8Bytes (const juce::String& text, int bytes);

/** The name stem + extension, the stem cut so that the whole name holds at most 255 bytes of UTF-8. */
juce::String fitFileName (const juce::String& stem, const juce::String& extension);

/** What the name of an encoded track starts with: "NN - " when track numbers are added (at least two digits), then
    the artist made a legal file name and " - " when there is an artist. */
juce::String encodedNamePrefix (const juce::String& artist, bool addTrackNumbers, int trackNumber);

/** The name of an encoded track, "01 - Artist - Title.ext": the prefix above, the title made a legal file name and
    the extension (with its dot). Names longer than 255 bytes of UTF-8 are cut, the title first, then the artist;
    the number and the extension are kept. */
juce::String encodedTrackName (const juce::String& title, const juce::String& artist, bool addTrackNumbers,
                               int trackNumber, const juce::String& extension);

/** How firstFreeSibling numbers the names it tries. */
enum class SiblingNumbering
{
    /** "stem (2)", "stem (3)"...: the results of the encode step. */
    spaced,
    /** "stem(2)", "stem(3)"...: the track files the track edits make, as JUCE's File::getNonexistentSibling names
        them. A stem that already ends in a number in brackets counts on from it: "Track3(2)" is followed by
        "Track3(3)", not "Track3(2)(2)". */
    bracketed
};

/** The one rule for a free name: the first name beside stem + extension in the folder at which nothing exists:
    the name itself, then the numbered names, each cut to 255 bytes of UTF-8 (the stem is shortened, the number
    and the extension kept). */
juce::File firstFreeSibling (const juce::File& folder, const juce::String& stem, const juce::String& extension,
                             SiblingNumbering numbering = SiblingNumbering::spaced);
