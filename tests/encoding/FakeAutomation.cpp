/*
 * Implements the media library's C function table with functions that act on one FakeAutomation,
 * reached through a static pointer because the table's calls carry no context of their own. Most
 * calls pass through enter, which logs and counts them and looks up a scripted failure; those that
 * hand out an object go through give, which adds the null-object case. Objects are reference
 * counted, and their constructor and destructor keep liveObjects up to date, so a test can see
 * leaks. The fake must outlive the objects it gave out, and one fake can be installed at a time.
 */
#include "FakeAutomation.h"

#include "encoding/ITunesBridge.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

FakeAutomation* FakeAutomation::current = nullptr;

// One struct stands for every object type of the interface, which handles them by pointer alone.
// Creating and deleting one goes through the current fake, so a release after the fake is gone
// would use a null pointer.
struct ItObject
{
    enum Kind
    {
        application,
        encoderCollection,
        encoder,
        status,
        trackCollection,
        track,
        fileTrack,
        playlist,
        artwork
    };

    ItObject (Kind k, int i = 0) : kind (k), index (i) { ++FakeAutomation::current->liveObjects; }
    ~ItObject() { --FakeAutomation::current->liveObjects; }

    Kind kind;
    int index; // encoder index, track index
    bool isAdd = false; // a status of AddFile
    // Creation counts as the caller's reference, so a single release without an addRef deletes the
    // object.
    int references = 1;
};

namespace
{
    FakeAutomation& fake()
    {
        return *FakeAutomation::current;
    }

    // A missing out pointer is answered before anything is logged. Otherwise the pointer is
    // cleared first, so a scripted failure leaves null there, and a name given to giveNull returns
    // success with null. An object is made when neither applies.
    ItResult give (const std::string& name, ItObject** out, ItObject::Kind kind, int index = 0,
                   const std::string& detail = {})
    {
        if (out == nullptr)
            return IT_E_POINTER;
        *out = nullptr;
        const auto r = fake().enter (name, detail);
        if (IT_FAILED (r) || fake().null (name))
            return r;
        *out = new ItObject (kind, index);
        return r;
    }

    // The memory comes from malloc because freeString releases it with free. The extra byte holds
    // the terminator, and the caller owns the result.
    char* text (const std::string& s)
    {
        auto* t = static_cast<char*> (std::malloc (s.size() + 1));
        std::memcpy (t, s.c_str(), s.size() + 1);
        return t;
    }

    // The number after the name is one-based, as in the interface: index 3 of the default list
    // reads "MP3#4". The index must lie within encoderNames.
    std::string encoderLabel (int index)
    {
        return fake().encoderNames[(size_t) index] + "#" + std::to_string (index + 1);
    }

    ItResult initialize()
    {
        return fake().enter ("initialize");
    }
    void uninitialize()
    {
        fake().enter ("uninitialize");
    }
    int32_t initializeCount()
    {
        return 0;
    }
    ItResult createApplication (ItObject** a)
    {
        return give ("createApplication", a, ItObject::application);
    }
    void addRef (ItObject* o)
    {
        ++o->references;
    }
    void release (ItObject* o)
    {
        if (--o->references == 0)
            delete o;
    }
    void freeString (char* t)
    {
        std::free (t);
    }

    ItResult getEncoders (ItObject*, ItObject** e)
    {
        return give ("getEncoders", e, ItObject::encoderCollection);
    }
    ItResult getCurrentEncoder (ItObject*, ItObject** e)
    {
        // The object keeps the index that is current now; a later putCurrentEncoder does not
        // change it.
        return give ("getCurrentEncoder", e, ItObject::encoder, fake().currentEncoder);
    }
    ItResult putCurrentEncoder (ItObject*, ItObject* e)
    {
        if (e == nullptr)
            return fake().enter ("putCurrentEncoder", "null");
        const auto r = fake().enter ("putCurrentEncoder", encoderLabel (e->index));
        // A scripted failure leaves the selection as it was, so a test can tell a refused switch
        // from one that took effect.
        if (IT_SUCCEEDED (r))
            fake().currentEncoder = e->index;
        return r;
    }
    ItResult convertFile2 (ItObject*, const char* path, ItObject** s)
    {
        // The progress state is reset before the call is logged or made to fail, so a second
        // conversion starts with its full number of reads and is not stopped by an earlier stop.
        fake().readsLeft = fake().inProgressReads;
        fake().stopped = false;
        return give ("convertFile2", s, ItObject::status, 0, path);
    }
    ItResult getLibraryPlaylist (ItObject*, ItObject** p)
    {
        return give ("getLibraryPlaylist", p, ItObject::playlist);
    }
    ItResult stop (ItObject*)
    {
        // The flag is set before the scripted result is looked up, so the work ends even when stop
        // itself reports a failure.
        fake().stopped = true;
        return fake().enter ("stop");
    }

    ItResult getEncoderCount (ItObject*, int32_t* n)
    {
        // On failure the count is set to a negative number, so a caller that ignores the result
        // gets something it cannot mistake for a real count.
        const auto r = fake().enter ("getEncoderCount");
        *n = IT_SUCCEEDED (r) ? (int32_t) fake().encoderNames.size() : -7;
        return r;
    }
    ItResult getEncoderItem (ItObject*, int32_t i, ItObject** e)
    {
        // The interface counts from 1 and the object from 0: item 2 is logged as "getEncoderItem
        // 2" and holds index 1, "AIFF" in the default list. The number is not checked, so callers
        // have to stay within the count.
        return give ("getEncoderItem", e, ItObject::encoder, i - 1, std::to_string (i));
    }
    ItResult getEncoderFormat (ItObject* e, char** name)
    {
        *name = nullptr;
        const auto r = fake().enter ("getEncoderFormat", encoderLabel (e->index));
        if (IT_SUCCEEDED (r))
            *name = text (fake().encoderNames[(size_t) e->index]);
        return r;
    }

    ItResult getInProgress (ItObject*, int32_t* p)
    {
        const auto r = fake().enter ("getInProgress");

        if (fake().inProgressReads == FakeAutomation::untilStopped)
        {
            // Like the real library, a read waits a little while the work goes on.
            if (! fake().stopped)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            *p = fake().stopped ? 0 : 1;
            return r;
        }

        *p = (! fake().stopped && fake().readsLeft-- > 0) ? 1 : 0;
        // With inProgressReads at 2 the answers are 1, 1 and then 0. Once stopped, the answer is 0
        // and the counter is left alone.
        return r;
    }
    ItResult getStatusTracks (ItObject* s, ItObject** t)
    {
        const auto r = give ("getStatusTracks", t, ItObject::trackCollection);
        // The track list takes over whether its status came from addFile, because getTrackCount
        // uses that to choose between addedTracks and the size of convertedTracks. The out pointer
        // is null here when give failed.
        if (*t != nullptr)
            (*t)->isAdd = s->isAdd;
        return r;
    }
    ItResult getTrackCount (ItObject* t, int32_t* n)
    {
        const auto r = fake().enter ("getTrackCount");
        *n = IT_SUCCEEDED (r) ? (int32_t) (t->isAdd ? fake().addedTracks : (int) fake().convertedTracks.size()) : -7;
        return r;
    }
    ItResult getTrackItem (ItObject*, int32_t i, ItObject** t)
    {
        return give ("getTrackItem", t, ItObject::track, i - 1, std::to_string (i));
    }
    ItResult queryFileTrack (ItObject* t, ItObject** f)
    {
        if (f == nullptr)
            return IT_E_POINTER;
        *f = nullptr;
        const auto& tracks = fake().convertedTracks;
        // A converted track marked as no file track answers IT_E_NOINTERFACE after logging,
        // whatever failure is scripted for this name. An index past the converted tracks goes on
        // to give and gets an object.
        if (t->index < (int) tracks.size() && ! tracks[(size_t) t->index].isFileTrack)
        {
            fake().enter ("queryFileTrack");
            return IT_E_NOINTERFACE;
        }
        return give ("queryFileTrack", f, ItObject::fileTrack, t->index);
    }

    ItResult putArtist (ItObject*, const char* s)
    {
        // The setters log the value and store nothing, so tests read tags back from the log. The
        // text must not be null, since a std::string is built from it.
        return fake().enter ("putArtist", s);
    }
    ItResult putAlbum (ItObject*, const char* s)
    {
        return fake().enter ("putAlbum", s);
    }
    ItResult putName (ItObject*, const char* s)
    {
        return fake().enter ("putName", s);
    }
    ItResult putGenre (ItObject*, const char* s)
    {
        return fake().enter ("putGenre", s);
    }
    ItResult putTrackNumber (ItObject*, int32_t n)
    {
        return fake().enter ("putTrackNumber", std::to_string (n));
    }
    ItResult putYear (ItObject*, int32_t n)
    {
        return fake().enter ("putYear", std::to_string (n));
    }
    // Stands in for the getters that the fake does not support. It neither logs nor touches the
    // out pointer, so a caller must go by the result.
    ItResult getNothing (ItObject*, char**)
    {
        return IT_E_NOTIMPL;
    }
    ItResult getNoNumber (ItObject*, int32_t*)
    {
        return IT_E_NOTIMPL;
    }
    ItResult addArtworkFromFile (ItObject*, const char* path, ItObject** a)
    {
        return give ("addArtworkFromFile", a, ItObject::artwork, 0, path);
    }
    ItResult deleteTrack (ItObject* t)
    {
        return fake().enter ("deleteTrack", std::to_string (t->index + 1));
    }
    ItResult getLocation (ItObject* f, char** path)
    {
        *path = nullptr;
        const auto r = fake().enter ("getLocation");
        // The path is read from convertedTracks by the track's index, so the index has to lie
        // within that list. On failure the pointer stays null and there is nothing to free.
        if (IT_SUCCEEDED (r))
            *path = text (fake().convertedTracks[(size_t) f->index].location);
        return r;
    }
    ItResult addFile (ItObject*, const char* path, ItObject** s)
    {
        const auto r = give ("addFile", s, ItObject::status, 0, path);
        // The mark is set after give has made the object, and is skipped when a failure or a null
        // object was scripted.
        if (*s != nullptr)
            (*s)->isAdd = true;
        return r;
    }

    // The entries are matched to the struct's fields by position. Many of the functions share a
    // signature, so two in the wrong order would still compile and would log the wrong name.
    const ItAutomationApi fakeApi = {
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
        putArtist,
        putAlbum,
        putName,
        putGenre,
        putTrackNumber,
        putYear,
        getNothing,
        getNothing,
        getNothing,
        getNothing,
        getNoNumber,
        getNoNumber,
        addArtworkFromFile,
        deleteTrack,
        getLocation,
        addFile,
    };
}

FakeAutomation::FakeAutomation()
{
    // The pointer is set before the table is installed, since the table's functions use it at
    // once. The destructor goes the opposite way and removes the table first.
    current = this;
    ITunesBridge::setAutomationForTesting (&fakeApi);
}

FakeAutomation::~FakeAutomation()
{
    ITunesBridge::setAutomationForTesting (nullptr);
    current = nullptr;
}

const ItAutomationApi* FakeAutomation::getApi() const
{
    return &fakeApi;
}

void FakeAutomation::failCall (const std::string& name, ItResult result, int nth)
{
    // Several failures may be kept for one name, for example at the first and at the third call.
    failures.insert ({ name, { result, nth } });
}

ItResult FakeAutomation::enter (const std::string& name, const std::string& detail)
{
    log.push_back (detail.empty() ? name : name + " " + detail);
    // The count is raised before the lookup, so nth 1 means the first call. If several scripted
    // failures fit, the one added first decides, and an nth of 0 fits any call.
    const int n = ++callCounts[name];
    auto range = failures.equal_range (name);
    for (auto i = range.first; i != range.second; ++i)
        if (i->second.nth == 0 || i->second.nth == n)
            return i->second.result;
    return IT_S_OK;
}

int FakeAutomation::calls (const std::string& name) const
{
    // Looking the name up with find adds no entry for a function that was not called, which a
    // const method could not do anyway.
    auto i = callCounts.find (name);
    return i == callCounts.end() ? 0 : i->second;
}

std::vector<std::string> FakeAutomation::entries (const std::string& name) const
{
    std::vector<std::string> found;
    for (const auto& e : log)
        if (e == name || e.rfind (name + " ", 0) == 0)
            found.push_back (e);
    return found;
}
