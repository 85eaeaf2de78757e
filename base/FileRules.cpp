#include "base/FileRules.h"

#include "base/CheckedAudioInput.h"
#include "base/VerifiedOutput.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
    bool renameFile (const juce::File& from, const juce::File& to)
    {
        // rename() replaces an existing file in one step, which File::moveFileTo does not (it deletes first).
        return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    }

    juce::Result failure (int errorNumber)
    {
        return juce::Result::fail (fileErrorText (errorNumber));
    }

    // File::copyFileTo does not look at its write results, so a full disk would pass for a finished copy;
    // this copy checks every write and, once the target is closed, its size on disk.
    juce::Result copyContents (const juce::File& from, const juce::File& to, const std::function<bool()>& shouldStop)
    {
        juce::FileInputStream in (from);

        if (! in.openedOk())
            return failure (errno);

        juce::Result result = juce::Result::ok();
        bool writeFailed = false;
        VerifiedOutput verified (to);

        {
            auto stream = verified.open();

            if (stream == nullptr)
                return juce::Result::fail (verified.getFailureText());

            auto& out = *stream;

            constexpr int chunkSize = 1 << 16;
            juce::HeapBlock<char> chunk (chunkSize);

            for (;;)
            {
                // 64 KiB between two looks at the stop request: a few milliseconds even on a slow disk.
                if (shouldStop && shouldStop())
                {
                    result = juce::Result::fail ("cancelled");
                    break;
                }

                const auto numRead = in.read (chunk.get(), chunkSize);

                if (numRead < 0)
                    result = failure (errno);

                if (numRead <= 0)
                    break;

                if (! out.write (chunk.get(), (size_t) numRead))
                {
                    writeFailed = true;
                    break;
                }
            }

            if (result.wasOk() && ! writeFailed && ! in.isExhausted())
                result = juce::Result::fail ("the file could not be read to its end");
        }

        if (result.wasOk() && ! verified.verify())
            result = juce::Result::fail (verified.getFailureText());

        if (result.wasOk() && verified.getEnd() != from.getSize())
            result = juce::Result::fail ("the file changed while it was copied");

        if (result.failed())
            to.deleteFile();

        return result;
    }
}

juce::File programFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::File makeStagingFileFor (const juce::File& target)
{
    // A name of fixed length whatever the target's (so a target of 255 bytes has one), hidden, and of one pattern
    // that tells what a crash left behind.
    static std::atomic<juce::uint32> counter { 0 };
    const auto folder = target.getParentDirectory();

    for (;;)
    {
        const auto unique = (juce::uint64) juce::Random::getSystemRandom().nextInt64() ^ (juce::uint64) ++counter;
        const auto file = folder.getChildFile (stagingNamePrefix
                                               + juce::String::toHexString ((juce::int64) unique).paddedLeft ('0', 16)
                                               + stagingNameSuffix);

        if (! file.exists())
            return file;
    }
}

bool isStagingFile (const juce::File& file)
{
    const auto name = file.getFileName();
    const auto middle = name.fromFirstOccurrenceOf (stagingNamePrefix, false, false)
                            .upToLastOccurrenceOf (stagingNameSuffix, false, false);

    return name.startsWith (stagingNamePrefix) && name.endsWith (stagingNameSuffix) && middle.length() == 16
           && middle.containsOnly ("0123456789abcdef");
}

bool replaceWithStagingFile (const juce::File& staging, const juce::File& target)
{
    return renameFile (staging, target);
}

juce::Result replaceFileContents (const juce::File& target, const void* data, size_t numBytes)
{
    const auto staging = makeStagingFileFor (target);
    VerifiedOutput output (staging);

    if (auto stream = output.open())
        stream->write (data, numBytes);

    if (! output.verifyOrDelete())
        return juce::Result::fail (output.getFailureText());

    if (! replaceWithStagingFile (staging, target))
    {
        const int error = errno;
        staging.deleteFile();
        return failure (error);
    }

    return juce::Result::ok();
}

juce::Result copyOrMoveFile (const juce::File& source, const juce::File& target, bool move,
                             const std::function<bool()>& shouldStop)
{
    if (source == target)
        return source.existsAsFile() ? juce::Result::ok() : failure (ENOENT);

    // Only a regular file is copied: reading a FIFO would wait for a writer, a device would never end.
    if (! source.existsAsFile())
        return failure (ENOENT);

    if (! CheckedAudioInput::isRegularFile (source))
        return juce::Result::fail ("not a regular file");

    if (target.isDirectory())
        return failure (EISDIR);

    if (shouldStop && shouldStop())
        return juce::Result::fail ("cancelled");

    const auto staging = makeStagingFileFor (target);

    const auto renamed = move && renameFile (source, staging);

    // A move across file systems copies and then deletes the source: a source that could not be deleted would
    // stay as a second copy, so the move stops before the copy when the source's folder takes no changes.
    if (move && ! renamed && ::access (source.getParentDirectory().getFullPathName().toRawUTF8(), W_OK) != 0)
        return failure (errno);

    if (! renamed)
        if (auto copied = copyContents (source, staging, shouldStop); copied.failed())
            return copied;

    if (! renameFile (staging, target))
    {
        const int error = errno;

        // A renamed source goes back to its name; if even that fails its contents stay in the staging file.
        if (renamed)
            renameFile (staging, source);
        else
            staging.deleteFile();

        return failure (error);
    }

    // The copy is whole and in place: only now does the source of a move go.
    if (move && ! renamed && ! source.deleteFile())
        return juce::Result::fail ("the file was copied but its original could not be removed (" + fileErrorText (errno)
                                   + ")");

    return juce::Result::ok();
}

juce::String fileErrorText (int errorNumber)
{
    switch (errorNumber)
    {
        case ENOSPC:
            return "disk full";
        case EDQUOT:
            return "disk quota exceeded";
        case EFBIG:
            return "file too large";
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENAMETOOLONG:
            return "file name too long";
        case EROFS:
            return "read-only file system";
        case ENOENT:
            return "file or folder not found";
        case ENOTDIR:
            return "a file stands where a folder should be";
        case EISDIR:
            return "a folder has that name";
        case EEXIST:
            return "a file has that name";
        case EIO:
            return "input/output error";
        case EMFILE:
        case ENFILE:
            return "too many open files";
        case 0:
            return "unknown error";
        default:
            return juce::String (std::strerror (errorNumber)).toLowerCase();
    }
}

juce::String writeFailureText (const juce::File& file, int errorNumber)
{
    if (errorNumber != 0)
        return fileErrorText (errorNumber);

    // A short write reports no error number: the file has met the file-size limit, or the disk is full.
    rlimit limit {};

    if (getrlimit (RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && file.getSize() >= (juce::int64) limit.rlim_cur)
        return fileErrorText (EFBIG);

    struct statvfs space
    {
    };

    if (statvfs (file.getParentDirectory().getFullPathName().toRawUTF8(), &space) == 0 && space.f_bavail == 0)
        return fileErrorText (ENOSPC);

    return "the file could not be written in full";
}

//==============================================================================
juce::File childFileNamed (const juce::File& folder, const juce::String& name)
{
    auto path = folder.getFullPathName();

    if (! path.endsWithChar ('/'))
        path << '/';

    return juce::File (path + name);
}

juce::String cutToUtf8Bytes (const juce::String& text, int bytes)
{
    int used = 0, characters = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p, ++characters)
    {
        used += (int) juce::CharPointer_UTF8::getBytesRequiredFor (*p);
        if (used > bytes)
            break;
    }

    return text.substring (0, characters);
}

juce::String fitFileName (const juce::String& stem, const juce::String& extension)
{
    const auto room = juce::jmax (0, maxFileNameBytes - (int) extension.getNumBytesAsUTF8());
    return cutToUtf8Bytes (stem, room) + extension;
}

juce::File firstFreeSibling (const juce::File& folder, const juce::String& stem, const juce::String& extension,
                             SiblingNumbering numbering)
{
    auto file = childFileNamed (folder, fitFileName (stem, extension));
    auto base = stem;
    int n = 1;

    if (numbering == SiblingNumbering::bracketed && stem.endsWithChar (')'))
    {
        const int open = stem.lastIndexOfChar ('(');
        const auto digits = stem.substring (open + 1, stem.length() - 1);

        if (open > 0 && digits.isNotEmpty() && digits.length() <= 9 && digits.containsOnly ("0123456789"))
        {
            base = stem.substring (0, open);
            n = digits.getIntValue();
        }
    }

    const auto opening = numbering == SiblingNumbering::spaced ? " (" : "(";

    while (file.exists())
        file = childFileNamed (folder, fitFileName (base, opening + juce::String (++n) + ")" + extension));

    return file;
}

//==============================================================================
juce::String encodedNamePrefix (const juce::String& artist, bool addTrackNumbers, int trackNumber)
{
    juce::String prefix;

    if (addTrackNumbers)
        prefix << (trackNumber <= 9 ? "0" : "") << juce::String (trackNumber) << " - ";

    if (artist.isNotEmpty())
        prefix << juce::File::createLegalFileName (artist) << " - ";

    return prefix;
}

juce::String encodedTrackName (const juce::String& title, const juce::String& artist, bool addTrackNumbers,
                               int trackNumber, const juce::String& extension)
{
    const auto numberPart = encodedNamePrefix ({}, addTrackNumbers, trackNumber);
    auto artistPart = encodedNamePrefix (artist, false, trackNumber);
    auto titlePart = juce::File::createLegalFileName (title);

    // Too long for a file name: the title gives way first, then the artist.
    const auto bytesOf = [] (const juce::String& text) { return (int) text.getNumBytesAsUTF8(); };
    const auto room = juce::jmax (0, maxFileNameBytes - bytesOf (numberPart + extension));

    if (bytesOf (artistPart + titlePart) > room)
    {
        titlePart = cutToUtf8Bytes (titlePart, juce::jmax (0, room - bytesOf (artistPart)));
        artistPart = cutToUtf8Bytes (artistPart, room - bytesOf (titlePart));
    }

    return numberPart + artistPart + titlePart + extension;
}
