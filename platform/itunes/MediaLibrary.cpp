/*
 * Keeps the track list in a tab-separated text file, together with the name of the current encoder
 * and a folder for converted media. One process-wide object serves its callers, and its operations
 * hold one lock from start to end. A track operation reads the index afresh, works on the tracks
 * in memory and, when it changes them, writes the whole index back. load() and save() take no lock
 * themselves, so they must run inside an operation that holds it.
 */
#include "MediaLibrary.h"
#include "ITunesAutomation.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace media_library
{
    bool fileExists (const std::string& path)
    {
        struct stat st;
        return ! path.empty() && ::stat (path.c_str(), &st) == 0;
    }

    bool isRegularFile (const std::string& path)
    {
        struct stat st;
        return ! path.empty() && ::stat (path.c_str(), &st) == 0 && S_ISREG (st.st_mode);
    }

    // Creates the missing parents in turn, as mkdir makes one level: "/a/b" gives "/a", then
    // "/a/b". Starting at 1 skips the root slash. An existing name is accepted on the way, so the
    // closing stat checks that the result is a folder.
    bool makeFolders (const std::string& path)
    {
        if (path.empty())
            return false;
        for (size_t i = 1; i <= path.size(); ++i)
        {
            if (i == path.size() || path[i] == '/')
            {
                const auto part = path.substr (0, i);
                if (::mkdir (part.c_str(), 0755) != 0 && errno != EEXIST)
                    return false;
            }
        }
        struct stat st;
        return ::stat (path.c_str(), &st) == 0 && S_ISDIR (st.st_mode);
    }

    namespace
    {
        // Keeps a tab or line break inside a field from splitting the index row. The backslash is
        // escaped too, or a real backslash followed by t would come back from unescape as a tab.
        std::string escape (const std::string& text)
        {
            std::string out;
            for (char c : text)
            {
                if (c == '\\')
                    out += "\\\\";
                else if (c == '\t')
                    out += "\\t";
                else if (c == '\n')
                    out += "\\n";
                else if (c == '\r')
                    out += "\\r";
                else
                    out += c;
            }
            return out;
        }

        std::string unescape (const std::string& text)
        {
            std::string out;
            for (size_t i = 0; i < text.size(); ++i)
            {
                if (text[i] == '\\' && i + 1 < text.size())
                {
                    const char c = text[++i];
                    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
                }
                else
                    out += text[i];
            }
            return out;
        }

        // Empty fields are kept, so the columns stay in place: n tabs give n + 1 fields, and two
        // tabs in a row give an empty one.
        std::vector<std::string> splitTabs (const std::string& line)
        {
            std::vector<std::string> fields;
            std::string field;
            for (char c : line)
            {
                if (c == '\t')
                {
                    fields.push_back (field);
                    field.clear();
                }
                else
                    field += c;
            }
            fields.push_back (field);
            return fields;
        }

        bool writeWhole (const std::string& path, const std::string& text)
        {
            // Written beside and renamed over, so that a crash never leaves half an index.
            const auto temp = path + ".new";
            {
                std::ofstream out (temp, std::ios::binary | std::ios::trunc);
                out << text;
                // Flushing before the check brings a full disk to light while the old file is
                // still in place.
                out.flush();
                if (! out)
                {
                    std::remove (temp.c_str());
                    return false;
                }
            }
            return std::rename (temp.c_str(), path.c_str()) == 0;
        }
    }

    MediaLibrary& MediaLibrary::get()
    {
        static MediaLibrary library;
        return library;
    }

    // The variable wins, then XDG_DATA_HOME if it is an absolute path, then HOME. Takes no lock,
    // so code that already holds the non-recursive mutex can call it; getDataFolder would lock it
    // twice.
    std::string MediaLibrary::dataFolder()
    {
        if (const char* moved = std::getenv (IT_AUTOMATION_DATA_DIR_VARIABLE); moved != nullptr && *moved != 0)
            return moved;
        if (const char* xdg = std::getenv ("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
            return std::string (xdg) + "/Norvale/MediaLibrary";
        const char* home = std::getenv ("HOME");
        return std::string (home != nullptr ? home : "/tmp") + "/.local/share/Norvale/MediaLibrary";
    }

    std::string MediaLibrary::getDataFolder()
    {
        std::lock_guard<std::mutex> l (lock);
        return dataFolder();
    }

    std::string MediaLibrary::getMediaFolder()
    {
        std::lock_guard<std::mutex> l (lock);
        const auto folder = dataFolder() + "/Media";
        return makeFolders (folder) ? folder : std::string();
    }

    std::string MediaLibrary::getCurrentEncoderName()
    {
        std::lock_guard<std::mutex> l (lock);
        std::ifstream in (dataFolder() + "/CurrentEncoder");
        std::string name;
        std::getline (in, name);
        // Trailing white space would keep the name from matching a format. A missing or blank file
        // gives AAC.
        while (! name.empty() && std::isspace ((unsigned char) name.back()))
            name.pop_back();
        return name.empty() ? "AAC" : name;
    }

    bool MediaLibrary::setCurrentEncoderName (const std::string& name)
    {
        std::lock_guard<std::mutex> l (lock);
        const auto folder = dataFolder();
        return makeFolders (folder) && writeWhole (folder + "/CurrentEncoder", name + "\n");
    }

    void MediaLibrary::load()
    {
        // Read afresh for every operation: the data folder may have moved (tests change the variable) and another
        // copy of the program may have changed the index.
        const auto folder = dataFolder();
        loadedFrom = folder;
        tracks.clear();
        nextId = 1;

        std::ifstream in (folder + "/Library.tsv");
        std::string line;
        while (std::getline (in, line))
        {
            const auto f = splitTabs (line);
            // A short row is skipped rather than read past its end; the next save() then leaves it
            // out of the file.
            if (f.size() < 9)
                continue;
            TrackEntry e;
            e.id = std::atoll (f[0].c_str());
            e.location = unescape (f[1]);
            e.name = unescape (f[2]);
            e.artist = unescape (f[3]);
            e.album = unescape (f[4]);
            e.genre = unescape (f[5]);
            e.trackNumber = std::atoi (f[6].c_str());
            e.year = std::atoi (f[7].c_str());
            e.artworkCount = std::atoi (f[8].c_str());
            // Id 0 is addTrack's sign of failure, so no track may carry it.
            if (e.id <= 0)
                continue;
            // With ids 3 and 7 on file, the next track gets 8.
            nextId = std::max (nextId, e.id + 1);
            tracks.push_back (e);
        }
    }

    // The column order must match the indexes in load(). Writing to loadedFrom keeps the tracks in
    // the folder they came from, even if the variable has changed since.
    bool MediaLibrary::save()
    {
        std::ostringstream out;
        for (const auto& e : tracks)
            out << e.id << '\t' << escape (e.location) << '\t' << escape (e.name) << '\t' << escape (e.artist) << '\t'
                << escape (e.album) << '\t' << escape (e.genre) << '\t' << e.trackNumber << '\t' << e.year << '\t'
                << e.artworkCount << '\n';
        return makeFolders (loadedFrom) && writeWhole (loadedFrom + "/Library.tsv", out.str());
    }

    int64_t MediaLibrary::addTrack (const std::string& location, const std::string& name)
    {
        std::lock_guard<std::mutex> l (lock);
        load();
        TrackEntry e;
        e.id = nextId++;
        e.location = location;
        e.name = name;
        tracks.push_back (e);
        if (save())
            return e.id;
        tracks.pop_back();
        return 0;
    }

    // Leaves the media file alone. False means either an unknown id or an index that could not be
    // written.
    bool MediaLibrary::removeTrack (int64_t id)
    {
        std::lock_guard<std::mutex> l (lock);
        load();
        for (auto i = tracks.begin(); i != tracks.end(); ++i)
            if (i->id == id)
            {
                tracks.erase (i);
                return save();
            }
        return false;
    }

    bool MediaLibrary::findTrack (int64_t id, TrackEntry& entry)
    {
        std::lock_guard<std::mutex> l (lock);
        load();
        for (const auto& e : tracks)
            if (e.id == id)
            {
                // Copied out, so the caller's entry stays valid after the lock is gone and tracks
                // is reloaded.
                entry = e;
                return true;
            }
        return false;
    }

    // Finds an unused name and reserves it by creating an empty file, which the caller must fill
    // or remove: "Song.mp3", then "Song 2.mp3". No dot is added, so extension must bring its own.
    // An empty result means failure.
    std::string MediaLibrary::freeMediaPath (const std::string& base, const std::string& extension)
    {
        std::lock_guard<std::mutex> l (lock);
        const auto folder = dataFolder() + "/Media";
        if (! makeFolders (folder))
            return {};
        for (int n = 1;; ++n)
        {
            auto path = folder + "/" + base + (n == 1 ? "" : " " + std::to_string (n)) + extension;
            // Created at once, so that two conversions never pick the same name.
            const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0)
            {
                ::close (fd);
                return path;
            }
            // Only a taken name is worth another try; with a lasting error, such as no write
            // permission, the loop would never end.
            if (errno != EEXIST)
                return {};
        }
    }
}
