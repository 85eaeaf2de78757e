/*
 * Stores a library entry's fields and pictures in the audio file it points to, through TagLib.
 * Both entry points choose the container by lower-cased extension: MP4 files are handled in place,
 * while MP3, WAV and AIFF go through one helper that opens the file, runs the caller's action on
 * its ID3v2 tag and saves. When that helper answers IT_E_NOTIMPL, writeTags goes on to TagLib's
 * generic lookup, but addArtwork returns the code. No state is kept between calls.
 */
#include "TagWriter.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace media_library
{
    namespace
    {
        // Gives the extension with its dot, or an empty string when the last path component has
        // none: "/a/Song.MP3" gives ".mp3", but "/a.b/song" gives "" because its last dot comes
        // before the last slash.
        std::string lowerExtension (const std::string& path)
        {
            const auto slash = path.find_last_of ('/');
            const auto dot = path.find_last_of ('.');
            if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                return {};
            auto ext = path.substr (dot);
            std::transform (ext.begin(), ext.end(), ext.begin(),
                            [] (unsigned char c) { return (char) std::tolower (c); });
            return ext;
        }

        TagLib::String utf8 (const std::string& text)
        {
            return TagLib::String (text, TagLib::String::UTF8);
        }

        void setFields (TagLib::Tag& tag, const TrackEntry& e)
        {
            tag.setArtist (utf8 (e.artist));
            tag.setAlbum (utf8 (e.album));
            tag.setTitle (utf8 (e.name));
            tag.setGenre (utf8 (e.genre));
            // A negative number would wrap to a huge unsigned value, so it becomes 0, which TagLib
            // treats as no value.
            tag.setTrack ((unsigned int) std::max (0, e.trackNumber));
            tag.setYear ((unsigned int) std::max (0, e.year));
        }

        /** Runs an action on the file's ID3v2 tag (creating it) and saves; false when the file is no such type. */
        template <typename Action>
        ItResult withId3v2 (const std::string& path, const std::string& ext, Action&& action)
        {
            if (ext == ".mp3")
            {
                TagLib::MPEG::File file (path.c_str(), false);
                if (! file.isValid())
                    return IT_E_FAIL;
                action (*file.ID3v2Tag (true));
                // Only the ID3v2 tag is written; StripNone leaves an ID3v1 or APE tag in the file
                // instead of removing it.
                return file.save (TagLib::MPEG::File::ID3v2, TagLib::File::StripNone) ? IT_S_OK : IT_E_FAIL;
            }
            if (ext == ".wav")
            {
                TagLib::RIFF::WAV::File file (path.c_str(), false);
                if (! file.isValid())
                    return IT_E_FAIL;
                action (*file.ID3v2Tag());
                return file.save() ? IT_S_OK : IT_E_FAIL;
            }
            if (ext == ".aif" || ext == ".aiff")
            {
                TagLib::RIFF::AIFF::File file (path.c_str(), false);
                if (! file.isValid())
                    return IT_E_FAIL;
                action (*file.tag());
                return file.save() ? IT_S_OK : IT_E_FAIL;
            }
            return IT_E_NOTIMPL;
        }
    }

    ItResult writeTags (const TrackEntry& entry)
    {
        if (! isRegularFile (entry.location))
            return IT_E_FAIL;

        const auto ext = lowerExtension (entry.location);
        if (ext == ".m4a" || ext == ".mp4")
        {
            TagLib::MP4::File file (entry.location.c_str(), false);
            if (! file.isValid() || file.tag() == nullptr)
                return IT_E_FAIL;
            setFields (*file.tag(), entry);
            return file.save() ? IT_S_OK : IT_E_FAIL;
        }

        // IT_E_NOTIMPL means only that the extension is not the helper's, so a failed open or save
        // of an .mp3 is returned as it is and never retried through FileRef.
        const auto r = withId3v2 (entry.location, ext, [&] (TagLib::ID3v2::Tag& tag) { setFields (tag, entry); });
        if (r != IT_E_NOTIMPL)
            return r;

        TagLib::FileRef file (entry.location.c_str(), false);
        if (file.isNull() || file.tag() == nullptr)
            return IT_E_FAIL;
        setFields (*file.tag(), entry);
        return file.save() ? IT_S_OK : IT_E_FAIL;
    }

    // The image is checked before the track's file, so a bad image gives IT_E_INVALIDARG even if
    // both are unusable. The entry is only read: its artworkCount must be raised elsewhere for the
    // next picture to count as a later one.
    ItResult addArtwork (const TrackEntry& entry, const std::string& imagePath)
    {
        if (! isRegularFile (imagePath))
            return IT_E_INVALIDARG;

        std::ifstream in (imagePath, std::ios::binary);
        const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        const bool png = bytes.size() > 8 && bytes.compare (0, 8, "\x89PNG\r\n\x1a\n") == 0;
        // The casts matter where char is signed: the byte 0xff would then compare as -1 and never
        // match.
        const bool jpeg = bytes.size() > 3 && (unsigned char) bytes[0] == 0xff && (unsigned char) bytes[1] == 0xd8
                          && (unsigned char) bytes[2] == 0xff;
        if (! png && ! jpeg)
            return IT_E_INVALIDARG;

        if (! isRegularFile (entry.location))
            return IT_E_FAIL;

        const TagLib::ByteVector picture (bytes.data(), (unsigned int) bytes.size());
        const bool front = entry.artworkCount == 0;
        const auto ext = lowerExtension (entry.location);

        if (ext == ".m4a" || ext == ".mp4")
        {
            TagLib::MP4::File file (entry.location.c_str(), false);
            if (! file.isValid() || file.tag() == nullptr)
                return IT_E_FAIL;
            auto* tag = file.tag();
            // setItem replaces the whole "covr" item, so the pictures already there are read first
            // and the new one goes behind them.
            auto covers = tag->contains ("covr") ? tag->item ("covr").toCoverArtList() : TagLib::MP4::CoverArtList();
            covers.append (
                TagLib::MP4::CoverArt (png ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG, picture));
            tag->setItem ("covr", TagLib::MP4::Item (covers));
            return file.save() ? IT_S_OK : IT_E_FAIL;
        }

        // Pictures have no generic fallback: for ".flac" this returns IT_E_NOTIMPL without opening
        // the track.
        return withId3v2 (entry.location, ext,
                          [&] (TagLib::ID3v2::Tag& tag)
                          {
                              auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
                              frame->setMimeType (png ? "image/png" : "image/jpeg");
                              frame->setType (front ? TagLib::ID3v2::AttachedPictureFrame::FrontCover
                                                    : TagLib::ID3v2::AttachedPictureFrame::BackCover);
                              frame->setPicture (picture);
                              // The tag takes ownership of the frame and deletes it, so it must
                              // not be freed here.
                              tag.addFrame (frame);
                          });
    }
}
