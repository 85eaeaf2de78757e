#include "Tagging.h"

#include "base/FileRules.h"

#include <cerrno>
#include <string>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tbytevectorstream.h>

namespace
{
    TagLib::String toTagText (const juce::String& text)
    {
        // The encoding is named because TagLib otherwise reads a char string as Latin-1.
        return TagLib::String (text.toRawUTF8(), TagLib::String::UTF8);
    }

    /** A failure when the cover exists and its copy could not be made. */
    juce::Result copyCover (const juce::File& cover, const juce::String& name, const juce::String& folder)
    {
        if (folder.isEmpty() || ! cover.existsAsFile())
            return juce::Result::ok();

        const auto target = juce::File (folder).getChildFile (name + cover.getFileExtension());

        if (target == cover)
            return juce::Result::ok();

        // The older copy is replaced only by a whole new one.
        return copyOrMoveFile (cover, target, false);
    }

    /** A file held in memory for TagLib, under the file's name so that TagLib tells its kind by the extension as
        it does for a file on disk. TagLib does not look at the results of its writes to a file, so the tags are
        saved here and the bytes then go to disk through a verified output. */
    class FileInMemory : public TagLib::ByteVectorStream
    {
    public:
        FileInMemory (const TagLib::ByteVector& bytes, const juce::File& file)
            : TagLib::ByteVectorStream (bytes), path (file.getFullPathName().toStdString())
        {
        }

        TagLib::FileName name() const override { return path.c_str(); }

    private:
        std::string path;
    };

    /** The whole file's bytes; a failure names why it could not be read. */
    juce::Result readWholeFile (const juce::File& file, TagLib::ByteVector& bytes)
    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return juce::Result::fail (fileErrorText (errno));

        const auto size = in.getTotalLength();

        if (size < 0 || size > (juce::int64) std::numeric_limits<int>::max())
            return juce::Result::fail (fileErrorText (EFBIG));

        bytes = TagLib::ByteVector ((unsigned int) size, 0);

        if (in.read (bytes.data(), (int) size) != (int) size)
            return juce::Result::fail ("the file could not be read to its end");

        return juce::Result::ok();
    }
}

namespace
{
    bool writeTags (const ConversionSettings& settings, const juce::String& title, TagLib::IOStream& file,
                    int trackNumber, bool& tagged)
    {
        TagLib::FileRef ref (&file, true, TagLib::AudioProperties::Average);
        auto* tag = ref.isNull() ? nullptr : ref.tag();
        tagged = tag != nullptr;

        if (tag == nullptr)
            return true;

        const auto& tags = settings.tags;
        const auto year = tags.year.getIntValue();

        // What the album data leaves empty keeps the tag the file has.
        const auto setText = [tag] (void (TagLib::Tag::*set) (const TagLib::String&), const juce::String& text)
        {
            if (text.isNotEmpty())
                (tag->*set) (toTagText (text));
        };

        setText (&TagLib::Tag::setTitle, title);
        setText (&TagLib::Tag::setAlbum, tags.album);
        setText (&TagLib::Tag::setArtist, tags.artist);
        setText (&TagLib::Tag::setGenre, tags.genre);

        if (tags.year.isNotEmpty())
            tag->setYear (year > 0 ? (unsigned int) year : 0u);

        if (trackNumber > 0)
            tag->setTrack ((unsigned int) trackNumber);

        return ref.save();
    }

    /** The length in milliseconds of the sound that the bytes of the file hold, -1 when TagLib cannot read it. */
    int soundLengthOf (const TagLib::ByteVector& bytes, const juce::File& file)
    {
        FileInMemory stream (bytes, file);
        TagLib::FileRef ref (&stream, true, TagLib::AudioProperties::Average);
        return ref.isNull() || ref.audioProperties() == nullptr ? -1 : ref.audioProperties()->lengthInMilliseconds();
    }
}

juce::Result tagEncodedFile (const ConversionSettings& settings, const juce::String& title, const juce::File& file,
                             int trackNumber)
{
    if (isMediaLibraryFormat (settings.outputFormat) || ! file.existsAsFile())
        return juce::Result::ok();

    TagLib::ByteVector bytes;

    if (auto read = readWholeFile (file, bytes); read.failed())
        return read;

    FileInMemory tagged (bytes, file);
    bool hasTags = false;
    const bool saved = writeTags (settings, title, tagged, trackNumber, hasTags);

    if (! hasTags)
        return juce::Result::ok();

    if (! saved)
        return juce::Result::fail ("the tags do not fit into the file");

    // The tagged bytes must still hold the same sound; they replace the file only once they are whole on disk, so
    // a failed save leaves the file as it was.
    const auto& result = *tagged.data();

    if (soundLengthOf (result, file) != soundLengthOf (bytes, file))
        return juce::Result::fail ("the tagged file does not read back");

    return replaceFileContents (file, result.data(), result.size());
}

std::vector<CoverCopyFailure> copyCoversToAlbumFolder (const AlbumTags& tags, const juce::String& folder)
{
    std::vector<CoverCopyFailure> failed;

    if (auto copied = copyCover (tags.frontCover, "Front", folder); copied.failed())
        failed.push_back ({ tags.frontCover, copied.getErrorMessage() });

    if (auto copied = copyCover (tags.backCover, "Back", folder); copied.failed())
        failed.push_back ({ tags.backCover, copied.getErrorMessage() });

    return failed;
}
