#include "encoding/ITunesBridge.h"

#include "base/Prompts.h"
#include "base/FileRules.h"

#include <mutex>

namespace
{
    /** The automation table: a test's, or the library's, loaded once per library file and kept loaded (objects
        it handed out may still be alive). */
    struct AutomationSource
    {
        // Held through the whole of get, loading included, so two threads asking at once cannot
        // both load the library.
        std::mutex lock;
        const ItAutomationApi* testApi = nullptr;
        juce::File libraryFile;
        // Set before loading, so a failed load is remembered too: later calls return null without
        // trying again until setLibraryFileForTesting clears it.
        bool attempted = false;
        const ItAutomationApi* loadedApi = nullptr;
        // Entries are only ever added. Closing a library would leave the table pointers already
        // handed out dangling.
        juce::OwnedArray<juce::DynamicLibrary> libraries;

        const ItAutomationApi* get()
        {
            std::lock_guard<std::mutex> l (lock);
            // Checked first, so an installed test table also keeps the real library from being
            // loaded.
            if (testApi != nullptr)
                return testApi;
            if (! attempted)
            {
                attempted = true;
                loadedApi = load (libraryFile == juce::File() ? ITunesBridge::getDefaultLibraryFile() : libraryFile);
            }
            return loadedApi;
        }

        // Runs with the lock held by get. On every early return after the open, the unique_ptr
        // closes the library again.
        const ItAutomationApi* load (const juce::File& file)
        {
            if (! file.existsAsFile())
                return nullptr;

            auto library = std::make_unique<juce::DynamicLibrary>();
            if (! library->open (file.getFullPathName()))
                return nullptr;

            auto getApi = (ItAutomationGetApiFunction) library->getFunction (IT_AUTOMATION_GET_API_NAME);
            const ItAutomationApi* api = getApi != nullptr ? getApi (IT_AUTOMATION_API_VERSION) : nullptr;
            // A table larger than the one known here is accepted, as extra entries at its end do
            // no harm; a smaller one would make calls read past its end. The version has to match
            // exactly.
            if (api == nullptr || api->size < sizeof (ItAutomationApi) || api->version != IT_AUTOMATION_API_VERSION)
                return nullptr;

            libraries.add (library.release());
            return api;
        }
    };

    AutomationSource& automationSource()
    {
        static AutomationSource source;
        return source;
    }

    /** The format name of an output-format code's encoder; "" for a code without one. */
    juce::String encoderNameFor (int outputFormat)
    {
        // The names are compared, ignoring case, with what the library reports as an encoder's
        // format. An empty name matches no encoder in findEncoder and makes setEncoder keep the
        // current one.
        switch (outputFormat)
        {
            case OutputFormat::itunesMp3:
                return "MP3";
            case OutputFormat::itunesAac:
                return "AAC";
            case OutputFormat::itunesLossless:
                return "Apple Lossless";
            case OutputFormat::wav:
                return "WAV";
            default:
                return {};
        }
    }
}

//==============================================================================
void ITunesBridge::Ref::reset (ItObject* newObject)
{
    // The old object is released first, then newObject is taken over without adding a reference:
    // the caller gives its own reference away. A Ref whose api was never set releases nothing.
    if (object != nullptr && api != nullptr)
        api->release (object);
    object = newObject;
}

ITunesBridge::ITunesBridge() : api (getAutomation())
{
    for (auto* ref : { &app, &libraryPlaylist, &encoders, &tracks, &previousEncoder, &wantedEncoder, &convertStatus,
                       &addStatus, &track, &fileTrack })
        ref->api = api;

    if (api == nullptr)
        lastResult = IT_REGDB_E_CLASSNOTREG;
    else
        lastResult = api->createApplication (app.put());

    if (IT_FAILED (lastResult) || ! app)
        status = -1;
}

// Members are destroyed in reverse order, so the other references are released before app. This
// has to happen before uninitialiseThread.
ITunesBridge::~ITunesBridge() = default;

//==============================================================================
int ITunesBridge::fail (const char* text, const juce::String& cause)
{
    // Once the worker asked for a stop, failures end the operation quietly: the user pressed Cancel.
    if (! stopped && stopCheck && stopCheck())
        stopped = true;

    if (! stopped)
        showErrorMessage (textWithReason (juce::translate (text), cause));
    return -1;
}

// Copies a string that the library allocated and frees the original. On failure text keeps its old
// value. A getter that succeeds but gives no string also counts as failure, so lastResult may then
// hold a success code.
bool ITunesBridge::readString (ItResult (*getter) (ItObject*, char**), ItObject* object, juce::String& text)
{
    char* raw = nullptr;
    lastResult = object != nullptr ? getter (object, &raw) : IT_E_POINTER;
    if (IT_FAILED (lastResult) || raw == nullptr)
    {
        // A failing getter may still have handed over a string, which has to be freed as well.
        if (raw != nullptr)
            api->freeString (raw);
        return false;
    }
    text = juce::String::fromUTF8 (raw);
    api->freeString (raw);
    return true;
}

//==============================================================================
int ITunesBridge::selectEncoder (int outputFormat)
{
    if (status == -1)
        return -1;

    // The order matters: setEncoder compares the encoder from getCurrentEncoder with the wanted
    // name and switches to the one from findEncoder. The first failure skips the remaining steps.
    if (findEncoder (outputFormat) == -1 || getCurrentEncoder() == -1 || setEncoder (outputFormat) == -1)
        return -1;
    return 0;
}

int ITunesBridge::findEncoder (int outputFormat)
{
    lastResult = api->getEncoders (app.get(), encoders.put());
    if (IT_FAILED (lastResult) || ! encoders)
        return fail ("Can't retrieve encoders");

    int32_t count = 0;
    lastResult = api->getEncoderCount (encoders.get(), &count);
    if (IT_FAILED (lastResult))
        return fail ("Can't retrieve encoder number");
    const int encoderCount = count;
    if (encoderCount <= 0)
        return fail ("No Encoders available");

    const auto wantedName = encoderNameFor (outputFormat);

    for (int i = 1; i <= encoderCount; ++i)
    {
        Ref encoder;
        encoder.api = api;
        lastResult = api->getEncoderItem (encoders.get(), i, encoder.put());
        if (IT_FAILED (lastResult) || ! encoder)
            return fail ("Can't retrieve encoder collection");

        juce::String name;
        if (! readString (api->getEncoderFormat, encoder.get(), name))
            return fail ("Can't get current Encoder format");

        // The last match in collection order wins.
        if (wantedName.isNotEmpty() && name.equalsIgnoreCase (wantedName))
        {
            wantedEncoder.reset (encoder.get());
            encoder.object = nullptr;
        }
    }
    return 0;
}

int ITunesBridge::getCurrentEncoder()
{
    lastResult = api->getCurrentEncoder (app.get(), previousEncoder.put());
    if (IT_FAILED (lastResult) || ! previousEncoder)
        return fail ("Can't get current Encoder");
    return 0;
}

int ITunesBridge::setEncoder (int outputFormat)
{
    juce::String currentName;
    if (! readString (api->getEncoderFormat, previousEncoder.get(), currentName))
        return fail ("Can't get current Encoder format");

    const auto wantedName = encoderNameFor (outputFormat);
    // Success without a switch: encoderChanged stays 0, so restoreEncoder will not switch anything
    // back.
    if (wantedName.isEmpty() || currentName.equalsIgnoreCase (wantedName))
        return 0;

    // No encoder of that name: the switch is refused, as the application refuses a null encoder.
    lastResult = wantedEncoder ? api->putCurrentEncoder (app.get(), wantedEncoder.get()) : IT_E_POINTER;
    if (IT_FAILED (lastResult))
        return fail ("Can't set Encoder");

    // Set only after the application accepted the switch; this is what tells restoreEncoder that
    // there is something to undo.
    encoderChanged = 1;
    return 0;
}

int ITunesBridge::restoreEncoder()
{
    if (status == -1)
        return -1;

    // Nothing was looked up (selectEncoder failed before), so nothing was switched.
    if (! previousEncoder)
        return 0;

    juce::String name;
    if (! readString (api->getEncoderFormat, previousEncoder.get(), name))
        return fail ("Can't get current Encoder format");

    if (encoderChanged == 1)
    {
        lastResult = api->putCurrentEncoder (app.get(), previousEncoder.get());
        if (IT_FAILED (lastResult))
            return fail ("Can't set Encoder to previous one");
        // Cleared only after success. A failed restore can be tried again, and a second call after
        // a good one does not switch again.
        encoderChanged = 0;
    }
    return 0;
}

//==============================================================================
bool ITunesBridge::waitForStatus (ItObject* operation)
{
    // Polls until the operation reports that it is done (true) or its state cannot be read
    // (false). A stop does not leave the loop: it is requested once, then polling goes on until
    // the library has really finished. Callers therefore check stopped as well as the result.
    for (;;)
    {
        if (! stopped && stopCheck && stopCheck())
        {
            stopped = true;
            api->stop (app.get());
        }

        // Each read waits a little inside the library while the work goes on.
        int32_t inProgress = 0;
        lastResult = api->getInProgress (operation, &inProgress);
        if (IT_FAILED (lastResult))
            return false;
        if (inProgress == 0)
            return true;
    }
}

// Replaces the previous contents of tracks, so the conversion's collection is gone once
// addFileAndTag has read its own.
int ITunesBridge::readTracks (ItObject* operation)
{
    lastResult = api->getStatusTracks (operation, tracks.put());
    if (IT_FAILED (lastResult) || ! tracks)
        return fail ("Can't retrieve the track collection");

    int32_t count = 0;
    lastResult = api->getTrackCount (tracks.get(), &count);
    if (IT_FAILED (lastResult))
        return fail ("Can't retrieve track number");
    trackCount = count;
    return 0;
}

int ITunesBridge::convertFile (const juce::String& source, const juce::String& destination)
{
    if (status == -1)
        return -1;

    lastResult = api->convertFile2 (app.get(), source.toRawUTF8(), convertStatus.put());
    if (IT_FAILED (lastResult) || ! convertStatus)
        return fail ("Can't encode file");

    const bool finished = waitForStatus (convertStatus.get());
    if (stopped)
        return -1;
    if (! finished)
        return fail ("Can't encode file");

    api->stop (app.get());

    if (readTracks (convertStatus.get()) == -1)
        return -1;
    // Nothing converted is no conversion: whatever stands at the destination is not this run's result.
    if (trackCount < 1)
        return fail ("Can't encode file");

    for (int i = 1; i <= trackCount; ++i)
    {
        track.reset();
        fileTrack.reset();

        lastResult = api->getTrackItem (tracks.get(), i, track.put());
        if (IT_FAILED (lastResult) || ! track)
            return fail ("Can't retrieve a track");

        lastResult = api->queryFileTrack (track.get(), fileTrack.put());
        if (IT_FAILED (lastResult) || ! fileTrack)
            return fail ("Can't retrieve track infos");

        juce::String location;
        if (! readString (api->getLocation, fileTrack.get(), location) || location.isEmpty() || destination.isEmpty())
            return fail ("Bad track");

        if (location == destination)
            continue;

        const juce::File converted (location);
        if (! converted.exists())
            return fail ("Can't move the track - file not found");

        // The checked move: across file systems File::moveFileTo would copy without looking at the writes.
        if (const auto moved = copyOrMoveFile (converted, juce::File (destination), true); moved.failed())
            return fail ("An error occured when trying to move the track", moved.getErrorMessage());

        api->deleteTrack (track.get());
    }
    return 0;
}

//==============================================================================
juce::String ITunesBridge::moveConvertedTrack (const juce::String& convertedPath, const ConversionSettings& settings)
{
    const juce::File converted (convertedPath);
    if (convertedPath.isEmpty() || ! converted.existsAsFile())
    {
        showErrorMessage (juce::translate ("Can't find track"));
        return {};
    }

    juce::File folder = converted.getParentDirectory();
    if (settings.encodeDestination.isNotEmpty())
        folder = juce::File (settings.encodeDestination);

    // A decoded file keeps its plain name.
    const bool named = ! settings.decoding;
    const auto extension = converted.getFileExtension();
    const auto name = encodedTrackName (converted.getFileNameWithoutExtension(), named ? settings.tags.artist : "",
                                        named && settings.addTrackNumbers, settings.trackNumber, extension);
    auto target = childFileNamed (folder, name);
    if (target == converted)
        return target.getFullPathName();

    // Never replace another file: take a free sibling name instead.
    if (target.exists())
        target = firstFreeSibling (folder, name.dropLastCharacters (extension.length()), extension);

    if (folder != converted.getParentDirectory())
    {
        DBG (target.getFullPathName()); // nothing in a build without JUCE's debug output
    }

    if (! folder.isDirectory())
        folder.createDirectory();

    if (const auto moved = copyOrMoveFile (converted, target, true); moved.failed())
    {
        showErrorMessage (textWithReason (juce::translate ("An error occured when trying to move the track"),
                                          moved.getErrorMessage()));
        return {};
    }
    return target.getFullPathName();
}

//==============================================================================
int ITunesBridge::addFileAndTag (const juce::String& path, const ConversionSettings& settings)
{
    if (status == -1)
        return -1;

    lastResult = api->getLibraryPlaylist (app.get(), libraryPlaylist.put());
    if (IT_FAILED (lastResult) || ! libraryPlaylist)
        return fail ("Can't retrieve main playlist");

    lastResult = api->addFile (libraryPlaylist.get(), path.toRawUTF8(), addStatus.put());
    const auto addResult = lastResult;
    api->stop (app.get());
    if (IT_FAILED (addResult))
        return fail ("Can't add file to lib");
    if (! addStatus)
        return fail ("Can't add file to library");

    if (readTracks (addStatus.get()) == -1)
        return -1;
    if (trackCount < 1)
        return 0;

    const juce::File file (path);
    // The track's title: the file's name without the number and artist that the move put in front.
    auto title = file.getFileNameWithoutExtension();
    const auto& tags = settings.tags;
    const auto prefix = settings.decoding
                            ? juce::String()
                            : encodedNamePrefix (tags.artist, settings.addTrackNumbers, settings.trackNumber);
    if (prefix.isNotEmpty() && title.startsWith (prefix) && title.length() > prefix.length())
        title = title.substring (prefix.length());
    const int year = juce::jmax (0, tags.year.trim().getIntValue());

    // The artwork is the copy that the album folder got: "Front"/"Back" with the cover's own extension.
    auto artworkFor = [&file] (const juce::File& cover, const char* name)
    { return file.getParentDirectory().getChildFile (name + cover.getFileExtension()).getFullPathName(); };

    for (int i = 1; i <= trackCount; ++i)
    {
        lastResult = api->getTrackItem (tracks.get(), i, track.put());
        if (IT_FAILED (lastResult) || ! track)
            return fail ("Can't retrieve a track");

        Ref artwork; // what adding artwork gives is only released
        artwork.api = api;

        if (IT_FAILED (lastResult = api->putArtist (track.get(), tags.artist.toRawUTF8())))
            return fail ("Can't set artist");
        if (IT_FAILED (lastResult = api->putAlbum (track.get(), tags.album.toRawUTF8())))
            return fail ("Can't set album");
        if (IT_FAILED (lastResult = api->putTrackNumber (track.get(), settings.trackNumber)))
            return fail ("Can't set track number");
        if (IT_FAILED (lastResult = api->putName (track.get(), title.toRawUTF8())))
            return fail ("Can't set title");
        if (IT_FAILED (lastResult = api->putGenre (track.get(), tags.genre.toRawUTF8())))
            return fail ("Can't set genre");
        if (IT_FAILED (lastResult = api->putYear (track.get(), year)))
            return fail ("Can't set year");

        // Only a refusal for a bad pointer is reported; an image the library cannot use is skipped.
        const auto& front = tags.frontCover;
        if (front.getFullPathName().isNotEmpty())
        {
            lastResult = api->addArtworkFromFile (track.get(), artworkFor (front, "Front").toRawUTF8(), artwork.put());
            if (lastResult == IT_E_POINTER)
                return fail ("Can't set artwork");
        }

        const auto& back = tags.backCover;
        if (back.getFullPathName().isNotEmpty())
        {
            lastResult = api->addArtworkFromFile (track.get(), artworkFor (back, "Back").toRawUTF8(), artwork.put());
            if (lastResult == IT_E_POINTER)
                return fail ("Can't set back artwork");
        }
    }
    return 0;
}

//==============================================================================
bool ITunesBridge::initialiseThread()
{
    auto* automation = getAutomation();
    // The count is raised only when this gives true, so only then is a matching uninitialiseThread
    // due.
    return automation != nullptr && IT_SUCCEEDED (automation->initialize());
}

void ITunesBridge::uninitialiseThread()
{
    if (auto* automation = getAutomation())
        automation->uninitialize();
}

bool ITunesBridge::isAvailable()
{
    // The first call may load the library, so it can take longer than later ones.
    return getAutomation() != nullptr;
}

const ItAutomationApi* ITunesBridge::getAutomation()
{
    return automationSource().get();
}

void ITunesBridge::setAutomationForTesting (const ItAutomationApi* automation)
{
    // Bridges that already exist keep the table they copied when built. The thread functions look
    // the table up at each call, so a change between initialiseThread and uninitialiseThread would
    // send the two calls to different tables.
    auto& source = automationSource();
    std::lock_guard<std::mutex> l (source.lock);
    source.testApi = automation;
}

void ITunesBridge::setLibraryFileForTesting (const juce::File& libraryFile)
{
    auto& source = automationSource();
    std::lock_guard<std::mutex> l (source.lock);
    source.libraryFile = libraryFile;
    // Forgets the earlier attempt, good or bad, so the next get loads from the new file. A library
    // loaded before stays open, and an empty File goes back to the default one.
    source.attempted = false;
    source.loadedApi = nullptr;
}

juce::File ITunesBridge::getDefaultLibraryFile()
{
    return programFolder().getChildFile ("itunes_automation.so");
}
