#include "Tagging.h"

#include "base/FileRules.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace
{
    TagLib::String toTagText (const juce::String& text)
    {
        return TagLib::String (text.toRawUTF8(), TagLib::String::UTF8);
    }

    /** False when the cover exists and its copy could not be made. */
    bool copyCover (const juce::File& cover, const juce::String& name, const juce::String& folder)
    {
        if (folder.isEmpty() || ! cover.existsAsFile())
            return true;

        const auto target = juce::File (folder).getChildFile (name + cover.getFileExtension());

        if (target == cover)
            return true;

        // The older copy is replaced only by a whole new one.
        return copyOrMoveFile (cover, target, false);
    }
}

namespace
{
    bool writeTags (const ConversionSettings& settings, const juce::String& title, const juce::File& file,
                    int trackNumber, bool& tagged)
    {
        TagLib::FileRef ref (file.getFullPathName().toRawUTF8(), true, TagLib::AudioProperties::Average);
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

    /** The length of the file's sound in milliseconds, -1 when TagLib cannot read it. */
    int soundLengthOf (const juce::File& file)
    {
        TagLib::FileRef ref (file.getFullPathName().toRawUTF8(), true, TagLib::AudioProperties::Average);
        return ref.isNull() || ref.audioProperties() == nullptr ? -1 : ref.audioProperties()->lengthInMilliseconds();
    }
}

bool tagEncodedFile (const ConversionSettings& settings, const juce::String& title, const juce::File& file,
                     int trackNumber)
{
    if (isMediaLibraryFormat (settings.outputFormat))
        return true;

    // The tags go into a copy, which replaces the file only once it reads back: a failed save leaves the file
    // as it was.
    const auto staging = makeStagingFileFor (file);

    if (! file.existsAsFile() || ! copyOrMoveFile (file, staging, false))
        return ! file.existsAsFile();

    bool tagged = false;
    const bool saved = writeTags (settings, title, staging, trackNumber, tagged);

    if (! tagged)
    {
        staging.deleteFile();
        return true;
    }

    // TagLib does not look at all its write results: the saved copy must still hold the same sound.
    if (! saved || soundLengthOf (staging) != soundLengthOf (file) || ! replaceWithStagingFile (staging, file))
    {
        staging.deleteFile();
        return false;
    }

    return true;
}

juce::StringArray copyCoversToAlbumFolder (const AlbumTags& tags, const juce::String& folder)
{
    juce::StringArray failed;

    if (! copyCover (tags.frontCover, "Front", folder))
        failed.add (tags.frontCover.getFullPathName());

    if (! copyCover (tags.backCover, "Back", folder))
        failed.add (tags.backCover.getFullPathName());

    return failed;
}
