#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace media_library
{
    /** One entry of the library index. */
    struct TrackEntry
    {
        int64_t id = 0;
        std::string location, name, artist, album, genre;
        int32_t trackNumber = 0, year = 0;
        int32_t artworkCount = 0;
    };

    /** The library's state on disk: the data folder ($SULCORA_MEDIA_LIBRARY_DIR, else
        $XDG_DATA_HOME/Norvale/MediaLibrary, else ~/.local/share/Norvale/MediaLibrary) holds the index
        (Library.tsv), the current encoder's name (CurrentEncoder) and the media folder (Media) where converted
        files appear. Every function takes the one lock itself. */
    class MediaLibrary
    {
    public:
        static MediaLibrary& get();

        std::string getDataFolder();
        std::string getMediaFolder();

        std::string getCurrentEncoderName();
        bool setCurrentEncoderName (const std::string& name);

        /** Adds a track for a file and gives its id; 0 when the index cannot be written. */
        int64_t addTrack (const std::string& location, const std::string& name);
        bool removeTrack (int64_t id);
        bool findTrack (int64_t id, TrackEntry& entry);
        /** Applies a change to an entry and saves the index; false when the track is gone. */
        template <typename Change>
        bool changeTrack (int64_t id, Change&& change)
        {
            std::lock_guard<std::mutex> l (lock);
            load();
            for (auto& e : tracks)
                if (e.id == id)
                {
                    change (e);
                    return save();
                }
            return false;
        }

        /** Creates a free, empty file "<base><extension>" in the media folder ("<base> 2<extension>" and so on when taken). */
        std::string freeMediaPath (const std::string& base, const std::string& extension);

    private:
        void load();
        bool save();
        std::string dataFolder();

        std::mutex lock;
        std::string loadedFrom;
        std::vector<TrackEntry> tracks;
        int64_t nextId = 1;
    };

    bool fileExists (const std::string& path);
    bool isRegularFile (const std::string& path);
    bool makeFolders (const std::string& path);
}
