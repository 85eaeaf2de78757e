#pragma once

#include "platform/itunes/ITunesAutomation.h"

#include <map>
#include <string>
#include <vector>

/** A scripted media-library object model for the bridge's tests. It logs every call ("getEncoderItem 2",
    "putCurrentEncoder MP3#4", ...), can make any call fail (by name, at its n-th use) or give a null object, and
    counts the objects still alive. Installed through ITunesBridge::setAutomationForTesting while it lives. */
class FakeAutomation
{
public:
    FakeAutomation();
    ~FakeAutomation();

    const ItAutomationApi* getApi() const;

    /** The n-th call (1-based; 0 = every call) of the named function gives result (and no object). */
    void failCall (const std::string& name, ItResult result = IT_E_FAIL, int nth = 0);
    /** The named function succeeds but gives a null object. */
    void giveNull (const std::string& name) { nulls[name] = true; }

    struct FakeTrack
    {
        std::string location;
        bool isFileTrack = true;
    };

    std::vector<std::string> encoderNames { "AAC", "AIFF", "Apple Lossless", "MP3", "WAV" };
    int currentEncoder = 3; // index into encoderNames: MP3
    std::vector<FakeTrack> convertedTracks;
    int addedTracks = 1;
    int inProgressReads = 2; // reads that answer "in progress" before the conversion is over
    static constexpr int untilStopped = -1; // inProgressReads: the conversion goes on until stop() is called

    std::vector<std::string> log;
    int liveObjects = 0;
    int calls (const std::string& name) const;
    /** The log entries starting with the given call name, in order. */
    std::vector<std::string> entries (const std::string& name) const;

    static FakeAutomation* current;

    // Used by the C functions.
    ItResult enter (const std::string& name, const std::string& detail = {});
    bool null (const std::string& name) const { return nulls.count (name) != 0; }
    std::map<std::string, int> callCounts;
    int readsLeft = 0;
    bool stopped = false;

private:
    struct Failure
    {
        ItResult result;
        int nth;
    };
    std::multimap<std::string, Failure> failures;
    std::map<std::string, bool> nulls;
};
