/*  The C interface shared by the media-library automation library (itunes_automation.so) and the program.

    The library exports one function, itunes_automation_get_api, which hands out a table of C function pointers.
    Every object of the model (application, encoder collection, encoder, operation status, track collection,
    track, file track, library playlist, artwork) is an opaque, reference-counted ItObject: each function that
    gives an object gives a new reference that the caller releases with release(). Strings going in are UTF-8;
    strings coming out are allocated by the library and freed by the caller with freeString().

    Results are 32-bit HRESULT-style codes: 0 and 1 are success (S_OK, S_FALSE), negative values are failures.
    Before creating the application a thread calls initialize() (a per-thread count that stands in for COM) and
    calls uninitialize() once for each successful initialize(). */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef int32_t ItResult;

#define IT_S_OK ((ItResult) 0)
#define IT_S_FALSE ((ItResult) 1)
#define IT_E_NOTIMPL ((ItResult) 0x80004001u)
#define IT_E_NOINTERFACE ((ItResult) 0x80004002u)
#define IT_E_POINTER ((ItResult) 0x80004003u)
#define IT_E_ABORT ((ItResult) 0x80004004u)
#define IT_E_FAIL ((ItResult) 0x80004005u)
#define IT_E_INVALIDARG ((ItResult) 0x80070057u)
#define IT_E_OUTOFMEMORY ((ItResult) 0x8007000Eu)
#define IT_E_FILENOTFOUND ((ItResult) 0x80070002u)
#define IT_REGDB_E_CLASSNOTREG ((ItResult) 0x80040154u)
#define IT_CO_E_NOTINITIALIZED ((ItResult) 0x800401F0u)

#define IT_SUCCEEDED(r) ((ItResult) (r) >= 0)
#define IT_FAILED(r) ((ItResult) (r) < 0)

/** The version of the table described here; itunes_automation_get_api refuses any other. */
#define IT_AUTOMATION_API_VERSION 1u

/** The environment variable that moves the library's data folder (library index and media folder). */
#define IT_AUTOMATION_DATA_DIR_VARIABLE "SULCORA_MEDIA_LIBRARY_DIR"

    typedef struct ItObject ItObject;

    typedef struct ItAutomationApi
    {
        uint32_t size; /* sizeof (ItAutomationApi) */
        uint32_t version; /* IT_AUTOMATION_API_VERSION */

        /* The per-thread initialisation count. initialize gives S_OK for the first call on a thread and S_FALSE
       for each further one; uninitialize lowers the count. initializeCount reads the calling thread's count. */
        ItResult (*initialize) (void);
        void (*uninitialize) (void);
        int32_t (*initializeCount) (void);

        /* Creates the application; CO_E_NOTINITIALIZED when the calling thread has not called initialize. */
        ItResult (*createApplication) (ItObject** application);

        void (*addRef) (ItObject* object);
        void (*release) (ItObject* object);
        void (*freeString) (char* text);

        /* Application */
        ItResult (*getEncoders) (ItObject* application, ItObject** encoders);
        ItResult (*getCurrentEncoder) (ItObject* application, ItObject** encoder);
        ItResult (*putCurrentEncoder) (ItObject* application, ItObject* encoder);
        /* Starts converting a file with the current encoder; the status reports the work. */
        ItResult (*convertFile2) (ItObject* application, const char* path, ItObject** status);
        ItResult (*getLibraryPlaylist) (ItObject* application, ItObject** playlist);
        /* Stops whatever the application is doing: a conversion still running is abandoned. */
        ItResult (*stop) (ItObject* application);

        /* Encoder collection (1-based) and encoder */
        ItResult (*getEncoderCount) (ItObject* encoders, int32_t* count);
        ItResult (*getEncoderItem) (ItObject* encoders, int32_t index, ItObject** encoder);
        ItResult (*getEncoderFormat) (ItObject* encoder, char** name);

        /* Operation status. getInProgress waits a short while inside the call while the work goes on, so that
       a caller reading it in a loop does not keep a core busy. */
        ItResult (*getInProgress) (ItObject* status, int32_t* inProgress);
        ItResult (*getStatusTracks) (ItObject* status, ItObject** tracks);

        /* Track collection (1-based) */
        ItResult (*getTrackCount) (ItObject* tracks, int32_t* count);
        ItResult (*getTrackItem) (ItObject* tracks, int32_t index, ItObject** track);

        /* Track; queryFileTrack gives E_NOINTERFACE for a track that is not a file track */
        ItResult (*queryFileTrack) (ItObject* track, ItObject** fileTrack);
        ItResult (*putArtist) (ItObject* track, const char* text);
        ItResult (*putAlbum) (ItObject* track, const char* text);
        ItResult (*putName) (ItObject* track, const char* text);
        ItResult (*putGenre) (ItObject* track, const char* text);
        ItResult (*putTrackNumber) (ItObject* track, int32_t number);
        ItResult (*putYear) (ItObject* track, int32_t year);
        ItResult (*getArtist) (ItObject* track, char** text);
        ItResult (*getAlbum) (ItObject* track, char** text);
        ItResult (*getName) (ItObject* track, char** text);
        ItResult (*getGenre) (ItObject* track, char** text);
        ItResult (*getTrackNumber) (ItObject* track, int32_t* number);
        ItResult (*getYear) (ItObject* track, int32_t* year);
        ItResult (*addArtworkFromFile) (ItObject* track, const char* imagePath, ItObject** artwork);
        /* Removes the track from the library (its file stays where it is). */
        ItResult (*deleteTrack) (ItObject* track);

        /* File track */
        ItResult (*getLocation) (ItObject* fileTrack, char** path);

        /* Library playlist */
        ItResult (*addFile) (ItObject* playlist, const char* path, ItObject** status);
    } ItAutomationApi;

    /** The one exported entry point: the table for the given version, or a null pointer. */
    typedef const ItAutomationApi* (*ItAutomationGetApiFunction) (uint32_t version);
#define IT_AUTOMATION_GET_API_NAME "itunes_automation_get_api"

#ifdef __cplusplus
}
#endif
