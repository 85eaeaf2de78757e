#pragma once

#include <JuceHeader.h>
#include <functional>

#include "encoding/ConversionSettings.h"
#include "platform/itunes/ITunesAutomation.h"

/** Drives the media-library application (itunes_automation.so, loaded from the program folder) through one
    conversion: switch its encoder, convert one file, move the result, put the encoder back, add the final file to
    the library with the album data.

    One bridge serves one conversion on one worker thread; that thread calls initialiseThread() before building the
    bridge and uninitialiseThread() after deleting it. Failures show the shared error box and give -1 (or "");
    selectEncoder and restoreEncoder fail silently when the application could not be created. */
class ITunesBridge
{
public:
    ITunesBridge();
    ~ITunesBridge();

    /** Makes the encoder of an output-format code current (7 MP3, 2 AAC, 3 Apple Lossless, 1 WAV) and remembers
        the previous one. 0 on success, -1 on failure. */
    int selectEncoder (int outputFormat);

    /** Converts source with the current encoder and moves the result to exactly destination, removing the
        converted track from the library. 0 on success, -1 on failure. */
    int convertFile (const juce::String& source, const juce::String& destination);

    /** Puts back the encoder that was current before selectEncoder. 0 on success, -1 on failure. */
    int restoreEncoder();

    /** Adds the file to the library and writes the album data and the cover images into the added tracks.
        0 on success, -1 on failure. */
    int addFileAndTag (const juce::String& path, const ConversionSettings& settings);

    /** Renames a converted file by the naming rule (track number, artist, title; the plain name for a decode) and
        moves it into the encoding folder when one is set; a free sibling name is used rather than replacing another
        file. Returns the new path, or "" on failure. Needs no bridge. */
    static juce::String moveConvertedTrack (const juce::String& convertedPath, const ConversionSettings& settings);

    /** A check that convertFile's wait calls; when it answers true the conversion is stopped, convertFile gives -1
        without an error box and every later operation stays silent. */
    void setStopCheck (std::function<bool()> shouldStop) { stopCheck = std::move (shouldStop); }
    bool wasStopped() const { return stopped; }

    /** 0 when the application was created, -1 when its creation failed. */
    int getStatus() const { return status; }
    ItResult getLastResult() const { return lastResult; }

    /** The stand-in for COM's per-thread initialisation. initialiseThread gives true when the thread's count was
        raised (then uninitialiseThread must be called once); false when the library is not available. */
    static bool initialiseThread();
    static void uninitialiseThread();

    /** False when the library is absent or fails to load: the caller then shows the "not found" notice. */
    static bool isAvailable();

    /** The automation table in use: the loaded library's, or the one a test installed; null when the library is
        absent or fails to load. */
    static const ItAutomationApi* getAutomation();
    /** Tests: use this table instead of the library (nullptr goes back to the library). */
    static void setAutomationForTesting (const ItAutomationApi* api);
    /** Tests: load the library from this file instead of the program folder's itunes_automation.so. */
    static void setLibraryFileForTesting (const juce::File& libraryFile);
    /** The library file the bridge loads by default. */
    static juce::File getDefaultLibraryFile();

private:
    int findEncoder (int outputFormat);
    int getCurrentEncoder();
    int setEncoder (int outputFormat);
    bool waitForStatus (ItObject* operation);
    /** The tracks of an operation into tracks and trackCount. */
    int readTracks (ItObject* operation);
    int fail (const char* text, const juce::String& cause = {});
    bool readString (ItResult (*getter) (ItObject*, char**), ItObject* object, juce::String& text);

    /** Holds one reference; releases the old one when it is reused and when the bridge is destroyed. */
    struct Ref
    {
        Ref() = default;
        ~Ref() { reset(); }
        void reset (ItObject* newObject = nullptr);
        ItObject** put()
        {
            reset();
            return &object;
        }
        ItObject* get() const { return object; }
        explicit operator bool() const { return object != nullptr; }

        const ItAutomationApi* api = nullptr;
        ItObject* object = nullptr;
        JUCE_DECLARE_NON_COPYABLE (Ref)
    };

    const ItAutomationApi* api = nullptr;
    Ref app, libraryPlaylist, encoders, tracks, previousEncoder, wantedEncoder, convertStatus, addStatus, track,
        fileTrack;
    int trackCount = 0;
    ItResult lastResult = 0;
    int encoderChanged = 0;
    int status = 0;
    std::function<bool()> stopCheck;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (ITunesBridge)
};
