#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <vector>

#include "app/SettingsFile.h"
#include "encoding/ConversionSettings.h"

class TrackPlayer;

/** 0 records records, 1 converts existing files. */
namespace ProjectType
{
    enum
    {
        ripVinyls = 0,
        encodeFiles = 1
    };
}

/** Where a recording run stands. */
namespace RecordState
{
    enum
    {
        noCapture = -1,
        trackStarted = 0,
        awaitingFirstTrack = 1
    };
}

/** One element of the track list. */
struct TrackEntry
{
    juce::String path;
    int format = OutputFormat::wav;
    /** True when this program wrote the file (capture, split, merge, speed correction, decode); only such files
        are deleted by the bulk clean-ups. */
    bool createdByProgram = false;
};

//==============================================================================
/** The one project model: settings, audio device, track list, album data, capture parameters and the state the
    user interface shares with the audio thread. */
class AppModel
{
public:
    AppModel();
    ~AppModel();

    //==============================================================================
    juce::AudioDeviceManager& getDeviceManager() { return deviceManager; }

    /** Makes the given callback the one installed device callback (removes the previous one). nullptr removes it. */
    void setInstalledCallback (juce::AudioIODeviceCallback* callback);
    /** Removes the callback when it is the installed one; a callback that another object installed stays. */
    void removeInstalledCallback (juce::AudioIODeviceCallback* callback);
    juce::AudioIODeviceCallback* getInstalledCallback() const { return installedCallback; }

    void restoreDeviceState();
    void saveDeviceState();
    void clearDeviceState();

    juce::PropertiesFile& getSettings() { return *settings; }

    /** The settings file location: ~/.config/Norvale/Sulcora.settings. */
    static juce::File getSettingsFile();
    /** The documents folder (created when missing). */
    static juce::File getDocumentsFolder();

    //==============================================================================
    juce::String getDestDir() const { return destDir; }
    void setDestDir (const juce::String& d) { destDir = d; }
    juce::String getRootDir() const { return rootDir; }
    void setRootDir (const juce::String& d);

    bool getPreamp() const { return preamp; }
    void setPreamp (bool b);
    int getThreshold() const { return threshold; }
    void setThreshold (int t);
    int getSilenceLength() const { return silenceLength; }
    void setSilenceLength (int s);
    int getMinSilence() const { return minSilence; }
    void setMinSilence (int s);

    bool isCapturing() const { return capturing; }
    void setCapturing (bool b) { capturing = b; }
    bool isDestDirLocked() const { return destDirLocked; }
    void lockDestDir() { destDirLocked = true; }

    int getOutputFormat() const { return outputFormat; }
    void setOutputFormat (int f);

    int getProjectType() const { return projectType; }
    int setProjectType (int t) { return projectType = t; }

    std::atomic<int>& recordState() { return recordStateValue; }

    TrackPlayer* getPreviewPlayer() const { return previewPlayer; }
    void setPreviewPlayer (TrackPlayer* p) { previewPlayer = p; }

    juce::String getAlbum() const { return album; }
    juce::String getArtist() const { return artist; }
    juce::String getYear() const { return year; }
    juce::String getGenre() const { return genre; }
    void setAlbum (const juce::String& s) { album = s; }
    void setArtist (const juce::String& s) { artist = s; }
    void setYear (const juce::String& s) { year = s; }
    void setGenre (const juce::String& s) { genre = s; }
    juce::File getFrontCover() const { return frontCover; }
    void setFrontCover (const juce::File& f) { frontCover = f; }
    juce::File getBackCover() const { return backCover; }
    void setBackCover (const juce::File& f) { backCover = f; }
    /** Empties album, artist, year and genre and forgets both covers (the cover files stay on disk). */
    void clearAlbumData();

    juce::File getLameFile() const { return lameFile; }
    void setLameFile (const juce::File& f);
    bool getLameVbr() const { return lameVbr; }
    void setLameVbr (bool b);
    int getLameQuality() const { return lameQuality; }
    void setLameQuality (int q);

    bool isRumbleFilterOn() const { return rumbleFilter; }
    bool setRumbleFilter (bool b) { return rumbleFilter = b; }
    bool isEchoOn() const { return echo; }
    bool setEcho (bool b) { return echo = b; }

    bool getKeepWaves() const { return keepWaves; }
    void setKeepWaves (bool b);
    bool getAddTrackNumbers() const { return addTrackNumbers; }
    void setAddTrackNumbers (bool b);
    int getNumTracksAdded() const { return tracksAdded; }

    /** The language table's translation of the text, or the text itself. */
    juce::String translate (const juce::String& text) const;
    /** translate as a function, for the parts of the program below the model. */
    TextTranslator getTranslator() const;

    /** What a conversion needs of the project as it stands: the output format, the track numbering, the album data,
        the MP3 choices and the translation. The caller changes what its one conversion needs (the encoding folder,
        the track's number, a decode) in its copy; the model stays as it is. */
    ConversionSettings getConversionSettings() const;

    //==============================================================================
    void setLevels (float left, float right);
    /** The device callback notes that what it filtered for the file reached full scale; the meter timer takes the
        note (and shows the clip light) on its next tick. */
    void noteClipping() { clipped = true; }
    bool takeClipping() { return clipped.exchange (false); }
    /** Rising levels show at once, falling ones decay by 1/1.23 of the difference per call. */
    const float* getSmoothedLevels();

    /** Appends preview samples (the device callback): a lock-free FIFO, without allocating; samples beyond its room
        are dropped. */
    void addPreviewSamples (const float* samples, int count);
    /** Takes every preview sample appended so far (the message thread). */
    juce::Array<float> takePreviewSamples();
    /** Makes the FIFO hold this many samples between two takes (0 keeps its size). Only while no device callback
        appends. */
    void reservePreviewSamples (int count);

    bool exchangeCalibrationRequest (bool value) { return calibrationRequested.exchange (value); }
    void beginCalibration();
    void endCalibration() { calibrating = false; }
    bool isCalibrating() const { return calibrating; }
    void requestNextTrack() { nextTrackRequested = true; }
    bool takeNextTrackRequest() { return nextTrackRequested.exchange (false); }

    //==============================================================================
    int getNumTracks() const { return (int) tracks.size(); }
    juce::String getTrackPath (int i) const;
    juce::String getTrackName (int i) const;
    int getTrackFormat (int i) const;
    bool isTrackCreatedByProgram (int i) const;
    int indexOfTrack (const juce::String& path) const;
    bool containsTrack (const juce::String& path) const { return indexOfTrack (path) != -1; }
    std::vector<juce::String> getTempFiles() const { return tempFiles; }

    /** Appends the path when it is not listed yet (exact, case-sensitive comparison) and counts the addition.
        Pass createdByProgram for files this program wrote, so that the bulk clean-ups may delete them. */
    bool addTrack (const juce::String& path, int format, bool createdByProgram = false);
    bool insertTrack (int index, const juce::String& path, int format, bool createdByProgram = false);
    int setTrack (int i, int format, const juce::String& path);
    void setTrackPath (int i, const juce::String& path);
    void setTrackCreatedByProgram (int i, bool created);
    void removeTrack (const juce::String& path);
    void removeTrackAt (int i);
    void clearTracks() { tracks.clear(); }
    void removeTracksFromList (const juce::SparseSet<int>& rows) { removeTracks (rows, false); }
    void addTempFile (const juce::String& path) { tempFiles.push_back (path); }
    /** Forgets a temporary WAV file that is gone or that the user keeps: no later run deletes it. */
    void removeTempFile (const juce::String& path);

    /** The tracks an encode run that ended with failures has already done: the track's path, the output format
        and where its result lies. The next run leaves them as they are; a run that reaches the end forgets them. */
    struct EncodedTrack
    {
        juce::String track, result;
        int format = OutputFormat::wav;
    };

    void addEncodedTrack (const EncodedTrack& done);
    /** Where the result of the track for this output format lies, "" when no run has done it. */
    juce::String getEncodedResult (const juce::String& trackPath, int format) const;
    void clearEncodedTracks() { encodedTracks.clear(); }

    /** Deletes the file of entry i and removes the entry (it stays when the file cannot be deleted), with a
        message either way; an index out of range does nothing. */
    void deleteTrackFile (int i);
    /** Removes the entries of the given rows, deleting their files first when asked (then with a summary). */
    void removeTracks (const juce::SparseSet<int>& rows, bool deleteFiles);
    /** Rip mode only: deletes the files this program created, empties the list and reports failures. */
    void deleteAllTrackFiles (bool showSummary);
    /** Prepares a new recording: empty list, no capture, numbering from 1, the output folder the capture root again
        and no longer locked, so that the album-folder step runs again for the album data the album page shows. */
    void resetProject();

    //==============================================================================
    /** Appends a WAV, Ogg Vorbis, FLAC or AIFF file (moving an already listed one to the end); an MP3 or M4A file
        is first decoded to a WAV file the user places with the "Save elsewhere" dialog. Other files are ignored. */
    void importAudioFile (const juce::String& path);
    static int formatFromExtension (const juce::String& path);
    /** Returns false (after an error box) when the list could not be written; the old list then stays. */
    bool saveTrackList();
    /** Adds the saved list's existing files; true only when all were found and the saved list was deleted. */
    bool loadSavedTrackList();
    bool savedTrackListExists() const;
    bool deleteSavedTrackList();
    static juce::File getSavedTrackListFile();

private:
    void showSuccess (const juce::String& text) const;

    //==============================================================================
    juce::AudioDeviceManager deviceManager;
    juce::AudioIODeviceCallback* installedCallback = nullptr;
    std::unique_ptr<SettingsFile> settings;
    juce::String destDir, rootDir;
    // The preview samples on their way from the device callback to the meter timer.
    juce::HeapBlock<float> previewBuffer;
    std::unique_ptr<juce::AbstractFifo> previewFifo;
    std::vector<TrackEntry> tracks;
    std::vector<juce::String> tempFiles;
    std::vector<EncodedTrack> encodedTracks;
    std::atomic<bool> preamp { false };
    std::atomic<int> threshold { -55 };
    std::atomic<int> silenceLength { 15 }, minSilence { 2 };
    std::atomic<bool> capturing { false };
    bool destDirLocked = false;
    int outputFormat = OutputFormat::wav;
    std::atomic<float> levels[2] { { 0.0f }, { 0.0f } };
    std::atomic<bool> clipped { false };
    float smoothedLevels[2] { 0.0f, 0.0f };
    int projectType = ProjectType::ripVinyls;
    std::atomic<int> recordStateValue { RecordState::noCapture };
    TrackPlayer* previewPlayer = nullptr;
    juce::String album, artist, year, genre;
    juce::File frontCover, backCover;
    juce::File lameFile;
    bool lameVbr = true;
    int lameQuality = 2;
    std::atomic<bool> rumbleFilter { true };
    std::unique_ptr<juce::LocalisedStrings> language;
    std::atomic<bool> calibrationRequested { false }, calibrating { false };
    bool keepWaves = false, addTrackNumbers = true;
    std::atomic<int> tracksAdded { 0 };
    std::atomic<bool> echo { false }, nextTrackRequested { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (AppModel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppModel)
};
