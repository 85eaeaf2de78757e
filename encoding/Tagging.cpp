#include "Tagging.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace
{
    TagLib::String toTagText (const juce::String& text)
    {
        return TagLib::String (text.toRawUTF8(), TagLib::String::UTF8);
    }

    void copyCover (const juce::File& cover, const juce::String& name, const juce::String& folder)
    {
        if (folder.isEmpty() || ! cover.existsAsFile())
            return;

        const auto target = juce::File (folder).getChildFile (name + cover.getFileExtension());

        if (target == cover)
            return;

        if (target.existsAsFile())
            target.deleteFile();

        cover.copyFileTo (target);
    }
}

bool tagEncodedFile (const ConversionSettings& settings, const juce::String& title, const juce::File& file,
                     int trackNumber)
{
    if (isMediaLibraryFormat (settings.outputFormat))
        return true;

    TagLib::FileRef ref (file.getFullPathName().toRawUTF8(), true, TagLib::AudioProperties::Average);
    auto* tag = ref.isNull() ? nullptr : ref.tag();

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

void copyCoversToAlbumFolder (const AlbumTags& tags, const juce::String& folder)
{
    copyCover (tags.frontCover, "Front", folder);
    copyCover (tags.backCover, "Back", folder);
}
