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

void tagEncodedFile (const ConversionSettings& settings, const juce::String& title, const juce::File& file,
                     int trackNumber)
{
    if (isMediaLibraryFormat (settings.outputFormat))
        return;

    TagLib::FileRef ref (file.getFullPathName().toRawUTF8(), true, TagLib::AudioProperties::Average);
    auto* tag = ref.isNull() ? nullptr : ref.tag();

    if (tag == nullptr)
        return;

    const auto& tags = settings.tags;
    const auto year = tags.year.getIntValue();

    tag->setTitle (toTagText (title));
    tag->setAlbum (toTagText (tags.album));
    tag->setArtist (toTagText (tags.artist));
    tag->setYear (year > 0 ? (unsigned int) year : 0u);
    tag->setGenre (toTagText (tags.genre));
    tag->setTrack (trackNumber > 0 ? (unsigned int) trackNumber : 0u);
    ref.save();
}

void copyCoversToAlbumFolder (const AlbumTags& tags, const juce::String& folder)
{
    copyCover (tags.frontCover, "Front", folder);
    copyCover (tags.backCover, "Back", folder);
}
