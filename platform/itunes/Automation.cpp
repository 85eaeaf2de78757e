/*  The object model of the media-library stand-in and the table of C functions that hands it out. */
#include "ITunesAutomation.h"
#include "MediaLibrary.h"
#include "TagWriter.h"
#include "Transcoder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <thread>
#include <vector>

using namespace media_library;

// Base of the objects handed through the C table. The virtual destructor lets release() delete the
// right type, and the count starts at 1 so that the reference made by new belongs to the caller.
struct ItObject
{
    virtual ~ItObject() = default;
    std::atomic<int> references { 1 };
};

namespace
{
    // Each thread's initialisation count, in the static TLS block glibc keeps spare for loaded libraries rather
    // than in a block allocated on the thread's first access: GCC 12's LeakSanitizer guesses the bounds of such an
    // allocated block from the bytes in front of it, reads the allocator's header there as a range and crashes
    // while scanning it at exit.
    __attribute__ ((tls_model ("initial-exec"))) thread_local int initialisations = 0;

    /** One conversion running on its own thread. */
    struct ConversionJob
    {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        int64_t trackId = 0;
        std::atomic<bool> stop { false };
        std::thread thread;

        // Reserves an output file, transcodes into it and adds it to the library. A failed or
        // stopped run reaches the same locked block as a good one, so getInProgress ends for it
        // too; trackId 0 marks the failure.
        void run (std::string source, EncoderKind kind)
        {
            int64_t id = 0;
            const auto slash = source.find_last_of ('/');
            auto name = source.substr (slash == std::string::npos ? 0 : slash + 1);
            // The extension goes but a leading dot stays: "/m/a.live.mp3" gives "a.live", and
            // ".mp3" stays ".mp3".
            if (const auto dot = name.find_last_of ('.'); dot != std::string::npos && dot > 0)
                name = name.substr (0, dot);

            const auto output = MediaLibrary::get().freeMediaPath (name, fileExtension (kind));
            if (! output.empty())
            {
                // stop is read again after transcode, so a conversion stopped in its last moments
                // is not added to the library.
                if (transcode (source, output, kind, stop) && ! stop.load())
                    id = MediaLibrary::get().addTrack (output, name);
                // freeMediaPath has already created the file, so a run without a track must remove
                // it, or an empty or partial file would stay in the media folder.
                if (id == 0)
                    std::remove (output.c_str());
            }

            // The lock is taken only now, so that callers polling the status are not held up by
            // the transcoding. trackId and done change together under it, so whoever sees done
            // also sees the final id.
            std::lock_guard<std::mutex> l (lock);
            trackId = id;
            done = true;
            finished.notify_all();
        }
    };

    /** Every conversion thread, joined once finished and when the library is unloaded (the conversions still
        running are stopped first). */
    struct JobRegistry
    {
        std::mutex lock;
        std::vector<std::shared_ptr<ConversionJob>> jobs;

        // Takes in a new job and sweeps out the finished ones. The registry's reference keeps a
        // std::thread alive until it is joined; destroying one that is still joinable would end
        // the program.
        void add (std::shared_ptr<ConversionJob> job)
        {
            std::vector<std::shared_ptr<ConversionJob>> finished;
            {
                std::lock_guard<std::mutex> l (lock);
                for (auto i = jobs.begin(); i != jobs.end();)
                {
                    bool done;
                    {
                        // The lock order is registry first, then job. run() never takes the
                        // registry's lock, so the two cannot block each other.
                        std::lock_guard<std::mutex> jl ((*i)->lock);
                        done = (*i)->done;
                    }
                    if (done)
                    {
                        finished.push_back (*i);
                        i = jobs.erase (i);
                    }
                    else
                        ++i;
                }
                jobs.push_back (std::move (job));
            }
            // Joined outside the registry lock, so other callers can add meanwhile. A job with
            // done set has only the end of run() left, so the join is short.
            for (auto& j : finished)
                if (j->thread.joinable())
                    j->thread.join();
        }

        ~JobRegistry()
        {
            std::lock_guard<std::mutex> l (lock);
            // The stop flags are all set before the first join, so the jobs wind down side by side
            // rather than one after another.
            for (auto& j : jobs)
                j->stop = true;
            for (auto& j : jobs)
                if (j->thread.joinable())
                    j->thread.join();
        }
    };

    // Built on the first conversion. convertFile2 calls MediaLibrary::get() before this, so the
    // registry is destroyed first and its threads are joined while the library object still
    // exists.
    JobRegistry& registry()
    {
        static JobRegistry r;
        return r;
    }

    //==============================================================================
    struct Application : ItObject
    {
        std::mutex lock;
        // Weak references: they let stop() reach this application's own jobs without keeping
        // finished ones in memory. Releasing the application does not stop its jobs.
        std::vector<std::weak_ptr<ConversionJob>> started;
    };

    struct EncoderCollection : ItObject
    {
    };

    struct Encoder : ItObject
    {
        explicit Encoder (EncoderKind k) : kind (k) {}
        EncoderKind kind;
    };

    // The result of convertFile2 or addFile. Holding the job keeps its outcome readable after the
    // registry has joined and dropped it.
    struct OperationStatus : ItObject
    {
        std::shared_ptr<ConversionJob> job; // null for a library addition, which is over at once
        std::vector<int64_t> trackIds;
    };

    struct TrackCollection : ItObject
    {
        std::vector<int64_t> ids;
    };

    // Holds only the id. Fields are looked up in the library on each call, so an id no longer in
    // the library gives IT_E_FAIL rather than old values.
    struct Track : ItObject
    {
        explicit Track (int64_t i) : id (i) {}
        int64_t id;
    };

    // Adds no data; the separate type is what getLocation asks for. As a Track it also works with
    // the ordinary getters and setters.
    struct FileTrack : Track
    {
        using Track::Track;
    };

    struct LibraryPlaylist : ItObject
    {
    };

    struct Artwork : ItObject
    {
    };

    // getEncoderItem exposes this order 1-based: 1 is AAC, 4 is MP3, 5 is WAV. Reordering shifts
    // what an index means to callers.
    constexpr EncoderKind encoderOrder[] = { EncoderKind::aac, EncoderKind::aiff, EncoderKind::appleLossless,
                                             EncoderKind::mp3, EncoderKind::wav };

    // The type check at the C boundary. A null object and one of another type both give null, so
    // callers test one result for both. A FileTrack passes as a Track, but not the other way
    // round.
    template <typename Type>
    Type* as (ItObject* object)
    {
        return dynamic_cast<Type*> (object);
    }

    // Uses malloc because freeString uses free(). One extra byte holds the terminator: "abc" takes
    // 4. Gives null when memory runs out.
    char* copyText (const std::string& text)
    {
        auto* copy = static_cast<char*> (std::malloc (text.size() + 1));
        if (copy != nullptr)
            std::memcpy (copy, text.c_str(), text.size() + 1);
        return copy;
    }

    ItResult giveText (const std::string& text, char** out)
    {
        *out = copyText (text);
        return *out != nullptr ? IT_S_OK : IT_E_OUTOFMEMORY;
    }

    std::string fileName (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        auto name = path.substr (slash == std::string::npos ? 0 : slash + 1);
        if (const auto dot = name.find_last_of ('.'); dot != std::string::npos && dot > 0)
            name = name.substr (0, dot);
        return name;
    }

    //==============================================================================
    ItResult initialize()
    {
        // The old count decides: 0 gives IT_S_OK, 1 or more gives IT_S_FALSE. Both are successes
        // and both need an uninitialize().
        return initialisations++ == 0 ? IT_S_OK : IT_S_FALSE;
    }

    void uninitialize()
    {
        if (initialisations > 0)
            --initialisations;
    }

    int32_t initializeCount()
    {
        return initialisations;
    }

    ItResult createApplication (ItObject** application)
    {
        if (application == nullptr)
            return IT_E_POINTER;
        *application = nullptr;
        if (initialisations <= 0)
            return IT_CO_E_NOTINITIALIZED;
        *application = new Application();
        return IT_S_OK;
    }

    void addRef (ItObject* object)
    {
        if (object != nullptr)
            ++object->references;
    }

    // The atomic decrement returns the new count, so just one of several releasing threads sees 0
    // and deletes.
    void release (ItObject* object)
    {
        if (object != nullptr && --object->references == 0)
            delete object;
    }

    void freeString (char* text)
    {
        std::free (text);
    }

    //==============================================================================
    ItResult getEncoders (ItObject* application, ItObject** encoders)
    {
        if (as<Application> (application) == nullptr || encoders == nullptr)
            return IT_E_POINTER;
        *encoders = new EncoderCollection();
        return IT_S_OK;
    }

    // Finds the kind by format name, ignoring case. Without a match kind keeps its value, so
    // callers set their fallback (AAC) first.
    bool kindForName (const std::string& name, EncoderKind& kind)
    {
        for (auto k : encoderOrder)
            if (strcasecmp (name.c_str(), formatName (k)) == 0)
            {
                kind = k;
                return true;
            }
        return false;
    }

    ItResult getCurrentEncoder (ItObject* application, ItObject** encoder)
    {
        if (as<Application> (application) == nullptr || encoder == nullptr)
            return IT_E_POINTER;
        EncoderKind kind = EncoderKind::aac;
        kindForName (MediaLibrary::get().getCurrentEncoderName(), kind);
        *encoder = new Encoder (kind);
        return IT_S_OK;
    }

    // The choice is stored in the data folder, not in the application object, so other
    // applications using that folder and later runs see it too.
    ItResult putCurrentEncoder (ItObject* application, ItObject* encoder)
    {
        auto* e = as<Encoder> (encoder);
        if (as<Application> (application) == nullptr || e == nullptr)
            return IT_E_POINTER;
        return MediaLibrary::get().setCurrentEncoderName (formatName (e->kind)) ? IT_S_OK : IT_E_FAIL;
    }

    ItResult convertFile2 (ItObject* application, const char* path, ItObject** status)
    {
        auto* app = as<Application> (application);
        if (app == nullptr || path == nullptr || status == nullptr)
            return IT_E_POINTER;
        *status = nullptr;
        if (! isRegularFile (path))
            return IT_E_FILENOTFOUND;

        // The encoder is settled here, on the calling thread; a putCurrentEncoder during the
        // conversion does not alter it.
        EncoderKind kind = EncoderKind::aac;
        kindForName (MediaLibrary::get().getCurrentEncoderName(), kind);

        auto job = std::make_shared<ConversionJob>();
        {
            // Listed before the thread starts, so stop() can reach the job from its first moment.
            std::lock_guard<std::mutex> l (app->lock);
            app->started.push_back (job);
        }
        // The lambda owns a reference to the job and a copy of the path, since the caller may free
        // path after the return. The thread is assigned before add(), because a sweep by another
        // caller joins through job->thread.
        job->thread = std::thread ([job, source = std::string (path), kind] { job->run (source, kind); });
        registry().add (job);

        auto* s = new OperationStatus();
        s->job = job;
        *status = s;
        return IT_S_OK;
    }

    ItResult getLibraryPlaylist (ItObject* application, ItObject** playlist)
    {
        if (as<Application> (application) == nullptr || playlist == nullptr)
            return IT_E_POINTER;
        *playlist = new LibraryPlaylist();
        return IT_S_OK;
    }

    // Only asks the jobs to end and does not wait: getInProgress can still give 1 until run() has
    // finished. Jobs of another application are untouched, and expired entries are skipped.
    ItResult stop (ItObject* application)
    {
        auto* app = as<Application> (application);
        if (app == nullptr)
            return IT_E_POINTER;
        std::lock_guard<std::mutex> l (app->lock);
        for (auto& w : app->started)
            if (auto job = w.lock())
                job->stop = true;
        app->started.clear();
        return IT_S_OK;
    }

    //==============================================================================
    ItResult getEncoderCount (ItObject* encoders, int32_t* count)
    {
        if (as<EncoderCollection> (encoders) == nullptr || count == nullptr)
            return IT_E_POINTER;
        *count = (int32_t) std::size (encoderOrder);
        return IT_S_OK;
    }

    ItResult getEncoderItem (ItObject* encoders, int32_t index, ItObject** encoder)
    {
        if (as<EncoderCollection> (encoders) == nullptr || encoder == nullptr)
            return IT_E_POINTER;
        *encoder = nullptr;
        if (index < 1 || index > (int32_t) std::size (encoderOrder))
            return IT_E_INVALIDARG;
        *encoder = new Encoder (encoderOrder[index - 1]);
        return IT_S_OK;
    }

    ItResult getEncoderFormat (ItObject* encoder, char** name)
    {
        auto* e = as<Encoder> (encoder);
        if (e == nullptr || name == nullptr)
            return IT_E_POINTER;
        return giveText (formatName (e->kind), name);
    }

    //==============================================================================
    ItResult getInProgress (ItObject* status, int32_t* inProgress)
    {
        auto* s = as<OperationStatus> (status);
        if (s == nullptr || inProgress == nullptr)
            return IT_E_POINTER;
        if (s->job == nullptr)
        {
            *inProgress = 0;
            return IT_S_OK;
        }
        // A short wait here keeps a caller that polls in a loop from burning a core.
        std::unique_lock<std::mutex> l (s->job->lock);
        // wait_for frees the lock while it sleeps, so run() can set done, and it returns early
        // when that happens. After 20 ms without it the answer is 1.
        s->job->finished.wait_for (l, std::chrono::milliseconds (20), [&] { return s->job->done; });
        *inProgress = s->job->done ? 0 : 1;
        return IT_S_OK;
    }

    // Gives an empty collection with IT_S_OK while the conversion runs and also when it failed or
    // was stopped, so callers must check the count once getInProgress gives 0.
    ItResult getStatusTracks (ItObject* status, ItObject** tracks)
    {
        auto* s = as<OperationStatus> (status);
        if (s == nullptr || tracks == nullptr)
            return IT_E_POINTER;
        auto* collection = new TrackCollection();
        if (s->job != nullptr)
        {
            std::lock_guard<std::mutex> l (s->job->lock);
            if (s->job->done && s->job->trackId != 0)
                collection->ids.push_back (s->job->trackId);
        }
        else
            collection->ids = s->trackIds;
        *tracks = collection;
        return IT_S_OK;
    }

    ItResult getTrackCount (ItObject* tracks, int32_t* count)
    {
        auto* c = as<TrackCollection> (tracks);
        if (c == nullptr || count == nullptr)
            return IT_E_POINTER;
        *count = (int32_t) c->ids.size();
        return IT_S_OK;
    }

    ItResult getTrackItem (ItObject* tracks, int32_t index, ItObject** track)
    {
        auto* c = as<TrackCollection> (tracks);
        if (c == nullptr || track == nullptr)
            return IT_E_POINTER;
        *track = nullptr;
        // Index 1 reads ids[0]; 0 or count + 1 gives IT_E_INVALIDARG and a null track.
        if (index < 1 || index > (int32_t) c->ids.size())
            return IT_E_INVALIDARG;
        *track = new Track (c->ids[(size_t) index - 1]);
        return IT_S_OK;
    }

    //==============================================================================
    ItResult queryFileTrack (ItObject* track, ItObject** fileTrack)
    {
        auto* t = as<Track> (track);
        if (t == nullptr || fileTrack == nullptr)
            return IT_E_POINTER;
        *fileTrack = new FileTrack (t->id);
        return IT_S_OK;
    }

    // Applies change to the library's entry and then writes the file's tags from a copy taken in
    // the same step. When the library reports failure, the tags are not touched.
    template <typename Change>
    ItResult changeTrack (ItObject* track, Change&& change)
    {
        auto* t = as<Track> (track);
        if (t == nullptr)
            return IT_E_POINTER;
        TrackEntry entry;
        if (! MediaLibrary::get().changeTrack (t->id,
                                               [&] (TrackEntry& e)
                                               {
                                                   change (e);
                                                   entry = e;
                                               }))
            return IT_E_FAIL;
        return writeTags (entry);
    }

    template <typename Read>
    ItResult readTrack (ItObject* track, Read&& read)
    {
        auto* t = as<Track> (track);
        if (t == nullptr)
            return IT_E_POINTER;
        TrackEntry entry;
        if (! MediaLibrary::get().findTrack (t->id, entry))
            return IT_E_FAIL;
        return read (entry);
    }

    /** The setters and getters of a track's text and number fields; a setter also writes the file's tags. */
    template <std::string TrackEntry::*field>
    ItResult putText (ItObject* track, const char* text)
    {
        // A null text is refused here, since assigning it to a std::string is undefined; an empty
        // text is accepted and clears the field.
        if (text == nullptr)
            return IT_E_POINTER;
        return changeTrack (track, [&] (TrackEntry& e) { e.*field = text; });
    }

    template <int32_t TrackEntry::*field>
    ItResult putNumber (ItObject* track, int32_t number)
    {
        return changeTrack (track, [&] (TrackEntry& e) { e.*field = number; });
    }

    template <std::string TrackEntry::*field>
    ItResult getText (ItObject* track, char** text)
    {
        if (text == nullptr)
            return IT_E_POINTER;
        return readTrack (track, [&] (const TrackEntry& e) { return giveText (e.*field, text); });
    }

    template <int32_t TrackEntry::*field>
    ItResult getNumber (ItObject* track, int32_t* number)
    {
        if (number == nullptr)
            return IT_E_POINTER;
        return readTrack (track,
                          [&] (const TrackEntry& e)
                          {
                              *number = e.*field;
                              return IT_S_OK;
                          });
    }

    ItResult addArtworkFromFile (ItObject* track, const char* imagePath, ItObject** artwork)
    {
        auto* t = as<Track> (track);
        if (t == nullptr || imagePath == nullptr || artwork == nullptr)
            return IT_E_POINTER;
        *artwork = nullptr;

        TrackEntry entry;
        if (! MediaLibrary::get().findTrack (t->id, entry))
            return IT_E_FAIL;
        const auto r = media_library::addArtwork (entry, imagePath);
        if (IT_FAILED (r))
            return r;
        // The count rises only after addArtwork has succeeded, so a refused image leaves the
        // library entry as it was.
        MediaLibrary::get().changeTrack (t->id, [] (TrackEntry& e) { ++e.artworkCount; });
        *artwork = new Artwork();
        return IT_S_OK;
    }

    ItResult deleteTrack (ItObject* track)
    {
        auto* t = as<Track> (track);
        if (t == nullptr)
            return IT_E_POINTER;
        return MediaLibrary::get().removeTrack (t->id) ? IT_S_OK : IT_E_FAIL;
    }

    ItResult getLocation (ItObject* fileTrack, char** path)
    {
        if (as<FileTrack> (fileTrack) == nullptr || path == nullptr)
            return IT_E_POINTER;
        return readTrack (fileTrack, [&] (const TrackEntry& e) { return giveText (e.location, path); });
    }

    ItResult addFile (ItObject* playlist, const char* path, ItObject** status)
    {
        if (as<LibraryPlaylist> (playlist) == nullptr || path == nullptr || status == nullptr)
            return IT_E_POINTER;
        *status = nullptr;
        if (! isRegularFile (path))
            return IT_E_FILENOTFOUND;

        // The track points at the given path; nothing is copied to the media folder. Adding the
        // same path twice gives two tracks, as addTrack does not look for duplicates.
        const auto id = MediaLibrary::get().addTrack (path, fileName (path));
        if (id == 0)
            return IT_E_FAIL;
        auto* s = new OperationStatus();
        s->trackIds.push_back (id);
        *status = s;
        return IT_S_OK;
    }

    // Filled by position, so the order must match ItAutomationApi exactly. Many entries share a
    // signature: swapping the artist and album setters, for example, would compile and write the
    // wrong field.
    const ItAutomationApi api = {
        sizeof (ItAutomationApi),
        IT_AUTOMATION_API_VERSION,
        initialize,
        uninitialize,
        initializeCount,
        createApplication,
        addRef,
        release,
        freeString,
        getEncoders,
        getCurrentEncoder,
        putCurrentEncoder,
        convertFile2,
        getLibraryPlaylist,
        stop,
        getEncoderCount,
        getEncoderItem,
        getEncoderFormat,
        getInProgress,
        getStatusTracks,
        getTrackCount,
        getTrackItem,
        queryFileTrack,
        putText<&TrackEntry::artist>,
        putText<&TrackEntry::album>,
        putText<&TrackEntry::name>,
        putText<&TrackEntry::genre>,
        putNumber<&TrackEntry::trackNumber>,
        putNumber<&TrackEntry::year>,
        getText<&TrackEntry::artist>,
        getText<&TrackEntry::album>,
        getText<&TrackEntry::name>,
        getText<&TrackEntry::genre>,
        getNumber<&TrackEntry::trackNumber>,
        getNumber<&TrackEntry::year>,
        addArtworkFromFile,
        deleteTrack,
        getLocation,
        addFile,
    };
}

// The table is static, so the caller must not free it, and its functions work only while the
// library stays loaded.
extern "C" __attribute__ ((visibility ("default"))) const ItAutomationApi* itunes_automation_get_api (uint32_t version)
{
    return version == IT_AUTOMATION_API_VERSION ? &api : nullptr;
}
