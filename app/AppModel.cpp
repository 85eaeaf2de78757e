#include "AppModel.h"
#include <algorithm>
#include "base/Prompts.h"
#include "base/FileMovePair.h"
#include "base/FileRules.h"
#include "base/CheckedAudioInput.h"
#include "encoding/WavDecode.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // These names are the keys under which values stand in users' settings files. Renaming one
    // makes the stored value unreachable, and the default given in the constructor takes its
    // place.
    const char* const keyPreamp = "preamp";
    const char* const keyRootDir = "rootdir";
    const char* const keyOutputFormat = "outputformat";
    const char* const keyLame = "lame";
    const char* const keyLang = "lang";
    const char* const keyThreshold = "threshold";
    const char* const keySilenceLength = "silencelength";
    const char* const keyMinSilence = "minsilence";
    const char* const keyLameVbr = "lame_vbr";
    const char* const keyLameQuality = "lame_quality";
    const char* const keyKeepWaves = "keep_waves";
    const char* const keyAddTrackNumbers = "add_track_num";
    const char* const keyDeviceSettings = "devicesettings";
}

//==============================================================================
juce::File AppModel::getSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Norvale")
        .getChildFile ("Sulcora.settings");
}

// Looking up the folder also creates it when missing, so the constructor, which evaluates this as
// the default for the root folder, has that effect even when a root folder is stored.
juce::File AppModel::getDocumentsFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (! folder.exists())
        folder.createDirectory();

    return folder;
}

AppModel::AppModel()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Sulcora";
    options.filenameSuffix = "settings";
    options.folderName = "Norvale";
    options.millisecondsBeforeSaving = 500;
    options.ignoreCaseOfKeyNames = true;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    settings = std::make_unique<SettingsFile> (getSettingsFile(), options);
    settings->onSaveFailed = [this] (const juce::Result& failure)
    { showErrorMessage (textWithReason (translate ("The settings could not be saved"), failure.getErrorMessage())); };

    preamp = settings->getBoolValue (keyPreamp, false);
    rootDir = settings->getValue (keyRootDir, getDocumentsFolder().getFullPathName());
    destDir = rootDir;
    outputFormat = settings->getIntValue (keyOutputFormat, OutputFormat::wav);

    if (settings->containsKey (keyLame))
        lameFile = juce::File::createFileWithoutCheckingPath (settings->getValue (keyLame));
    else
        lameFile = programFolder().getChildFile ("lame_enc.so");

    // The language code comes from the settings file: it may only name a file in the program folder.
    auto languageFile = programFolder().getChildFile (
        juce::File::createLegalFileName ("lang-" + settings->getValue (keyLang, "en") + ".txt"));
    language = std::make_unique<juce::LocalisedStrings> (languageFile, false);

    threshold = settings->getIntValue (keyThreshold, -55);
    silenceLength = settings->getIntValue (keySilenceLength, 15);
    minSilence = settings->getIntValue (keyMinSilence, 2);
    reservePreviewSamples (0);

    restoreDeviceState();

    lameVbr = settings->getBoolValue (keyLameVbr, true);
    lameQuality = settings->getIntValue (keyLameQuality, 2);
    keepWaves = settings->getBoolValue (keyKeepWaves, false);
    addTrackNumbers = settings->getBoolValue (keyAddTrackNumbers, true);
    tracksAdded = 0;
}

AppModel::~AppModel()
{
    tracks.clear();
    deviceManager.removeAllChangeListeners();
    setInstalledCallback (nullptr);
    deviceManager.closeAudioDevice();
    settings->saveChecked();
}

//==============================================================================
void AppModel::removeInstalledCallback (juce::AudioIODeviceCallback* callback)
{
    if (callback != nullptr && callback == installedCallback)
        setInstalledCallback (nullptr);
}

//==============================================================================
void AppModel::setInstalledCallback (juce::AudioIODeviceCallback* callback)
{
    // Installing the callback that is already in place changes nothing. Without this test it would
    // be removed and added again, which stops and restarts it on a running device.
    if (callback == installedCallback)
        return;

    // The old callback comes off before the new one goes on, so the two are never registered
    // together. The model keeps only the pointer and does not own the object: whoever owns it must
    // call this with nullptr or another callback before destroying it.
    if (installedCallback != nullptr)
        deviceManager.removeAudioCallback (installedCallback);

    installedCallback = callback;

    if (callback != nullptr)
        deviceManager.addAudioCallback (callback);
}

void AppModel::restoreDeviceState()
{
    // Stays null when nothing is stored, or when the stored value is not valid XML; the device
    // manager then picks a default device, as the true argument below allows. Two input and two
    // output channels are requested in either case.
    std::unique_ptr<juce::XmlElement> state;

    if (settings->containsKey (keyDeviceSettings))
        state = settings->getXmlValue (keyDeviceSettings);

    deviceManager.initialise (2, 2, state.get(), true, {}, nullptr);
}

void AppModel::saveDeviceState()
{
    // createStateXml() can return null, when there is no explicit device choice to record. Nothing
    // is written then, and a state stored earlier remains; clearDeviceState() is the way to drop
    // it.
    if (auto state = deviceManager.createStateXml())
        settings->setValue (keyDeviceSettings, state.get());
}

void AppModel::clearDeviceState()
{
    if (settings->containsKey (keyDeviceSettings))
        settings->removeValue (keyDeviceSettings);
}

//==============================================================================
void AppModel::setRootDir (const juce::String& d)
{
    rootDir = d;
    settings->setValue (keyRootDir, d);
}

void AppModel::setPreamp (bool b)
{
    preamp = b;
    settings->setValue (keyPreamp, b);
}

void AppModel::setThreshold (int t)
{
    threshold = t;
    settings->setValue (keyThreshold, t);
}

void AppModel::setSilenceLength (int s)
{
    silenceLength = s;
    settings->setValue (keySilenceLength, s);
}

void AppModel::setMinSilence (int s)
{
    minSilence = s;
    settings->setValue (keyMinSilence, s);
}

void AppModel::setOutputFormat (int f)
{
    outputFormat = f;
    settings->setValue (keyOutputFormat, f);
}

void AppModel::setLameFile (const juce::File& f)
{
    // The new file is used for this session even if it does not exist, but only an existing file
    // is stored. A mistyped path therefore does not replace a working one in the settings.
    lameFile = f;

    if (f.existsAsFile())
        settings->setValue (keyLame, f.getFullPathName());
}

void AppModel::setLameVbr (bool b)
{
    lameVbr = b;
    settings->setValue (keyLameVbr, b);
}

void AppModel::setLameQuality (int q)
{
    lameQuality = q;
    settings->setValue (keyLameQuality, q);
}

void AppModel::setKeepWaves (bool b)
{
    keepWaves = b;
    settings->setValue (keyKeepWaves, b);
}

void AppModel::setAddTrackNumbers (bool b)
{
    addTrackNumbers = b;
    settings->setValue (keyAddTrackNumbers, b);
}

juce::String AppModel::translate (const juce::String& text) const
{
    return language != nullptr ? language->translate (text) : text;
}

TextTranslator AppModel::getTranslator() const
{
    // The language table is loaded once, with the model, and outlives every conversion the model starts.
    return [this] (const juce::String& text) { return translate (text); };
}

ConversionSettings AppModel::getConversionSettings() const
{
    ConversionSettings conversion;
    conversion.outputFormat = outputFormat;
    conversion.addTrackNumbers = addTrackNumbers;
    conversion.tags = { album, artist, year, genre, frontCover, backCover };
    conversion.lame = { lameFile, lameVbr, lameQuality };
    conversion.translator = getTranslator();
    return conversion;
}

//==============================================================================
void AppModel::setLevels (float left, float right)
{
    // Two separate atomic stores: a reader may see the new left level with the old right one,
    // which is harmless for a level display.
    levels[0] = left;
    levels[1] = right;
}

const float* AppModel::getSmoothedLevels()
{
    for (int channel = 0; channel < 2; ++channel)
    {
        const float current = levels[channel];
        float& held = smoothedLevels[channel];
        // A fall divides the remaining distance by 1.23. From a held 1.0 with the input at 0.0,
        // successive calls give about 0.813, then 0.661. The decay advances per call and not per
        // unit of time, so calling this from a second place would make the meters fall faster. The
        // returned pointer refers to the member array, which the next call overwrites.
        held = current > held ? current : current + (held - current) / 1.23f;
    }

    return smoothedLevels;
}

void AppModel::reservePreviewSamples (int count)
{
    // Room for a second and a half at 44.1 kHz until a capture asks for its own.
    constexpr int defaultSize = 65536;
    const int size = count > 0 ? count : (previewFifo == nullptr ? defaultSize : 0);

    if (size <= 0 || (previewFifo != nullptr && previewFifo->getTotalSize() == size + 1))
        return;

    previewBuffer.allocate ((size_t) size + 1, true);
    previewFifo = std::make_unique<juce::AbstractFifo> (size + 1);
}

void AppModel::addPreviewSamples (const float* samples, int count)
{
    if (count < 1 || previewFifo == nullptr)
        return;

    int start1, size1, start2, size2;
    previewFifo->prepareToWrite (count, start1, size1, start2, size2);
    juce::FloatVectorOperations::copy (previewBuffer + start1, samples, size1);
    juce::FloatVectorOperations::copy (previewBuffer + start2, samples + size1, size2);
    previewFifo->finishedWrite (size1 + size2);
}

juce::Array<float> AppModel::takePreviewSamples()
{
    juce::Array<float> taken;

    if (previewFifo == nullptr)
        return taken;

    int start1, size1, start2, size2;
    previewFifo->prepareToRead (previewFifo->getNumReady(), start1, size1, start2, size2);
    taken.addArray (previewBuffer + start1, size1);
    taken.addArray (previewBuffer + start2, size2);
    previewFifo->finishedRead (size1 + size2);
    return taken;
}

void AppModel::beginCalibration()
{
    // Consumes the pending request before the calibration starts, so the same request does not
    // start another one. The calibrating state then lasts until endCalibration().
    calibrationRequested = false;
    calibrating = true;
}

//==============================================================================
juce::String AppModel::getTrackPath (int i) const
{
    return juce::isPositiveAndBelow (i, getNumTracks()) ? tracks[(size_t) i].path : juce::String();
}

juce::String AppModel::getTrackName (int i) const
{
    return juce::isPositiveAndBelow (i, getNumTracks())
               ? juce::File::createFileWithoutCheckingPath (tracks[(size_t) i].path).getFileNameWithoutExtension()
               : juce::String();
}

int AppModel::getTrackFormat (int i) const
{
    return juce::isPositiveAndBelow (i, getNumTracks()) ? tracks[(size_t) i].format : -1;
}

bool AppModel::isTrackCreatedByProgram (int i) const
{
    return juce::isPositiveAndBelow (i, getNumTracks()) && tracks[(size_t) i].createdByProgram;
}

// Searches from the front and compares paths exactly, so "/a.wav" and "/A.wav" are different
// tracks. The result -1 may be passed straight to the index-based methods, which ignore it;
// removeTrack() depends on that for a path not in the list.
int AppModel::indexOfTrack (const juce::String& path) const
{
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].path == path)
            return (int) i;

    return -1;
}

bool AppModel::addTrack (const juce::String& path, int format, bool createdByProgram)
{
    if (containsTrack (path))
        return false;

    tracks.push_back ({ path, format, createdByProgram });
    // Counts additions, not the present length: after two additions and one removal the count is 2
    // and the list holds 1. Removing tracks never lowers it; resetProject() sets it back to 0.
    ++tracksAdded;
    return true;
}

bool AppModel::insertTrack (int index, const juce::String& path, int format, bool createdByProgram)
{
    if (containsTrack (path))
        return false;

    // An index outside the list is moved to the nearest end: with three tracks, 9 becomes 3 and
    // appends, and -1 becomes 0. Unlike addTrack(), an insertion does not advance tracksAdded.
    index = juce::jlimit (0, getNumTracks(), index);
    tracks.insert (tracks.begin() + index, TrackEntry { path, format, createdByProgram });
    return true;
}

// Changes the format and, when the path is not empty, the path too; an empty path keeps the
// present one. Returns the format just set, or -1 when the index is out of range. The new path is
// not compared with the other entries, so keeping paths unique is up to the caller.
int AppModel::setTrack (int i, int format, const juce::String& path)
{
    if (! juce::isPositiveAndBelow (i, getNumTracks()))
        return -1;

    if (path.isNotEmpty())
        tracks[(size_t) i].path = path;

    tracks[(size_t) i].format = format;
    return format;
}

void AppModel::setTrackPath (int i, const juce::String& path)
{
    if (juce::isPositiveAndBelow (i, getNumTracks()))
        tracks[(size_t) i].path = path;
}

void AppModel::setTrackCreatedByProgram (int i, bool created)
{
    if (juce::isPositiveAndBelow (i, getNumTracks()))
        tracks[(size_t) i].createdByProgram = created;
}

void AppModel::removeTrack (const juce::String& path)
{
    removeTrackAt (indexOfTrack (path));
}

void AppModel::removeTrackAt (int i)
{
    if (juce::isPositiveAndBelow (i, getNumTracks()))
        tracks.erase (tracks.begin() + i);
}

void AppModel::removeTempFile (const juce::String& path)
{
    tempFiles.erase (std::remove (tempFiles.begin(), tempFiles.end(), path), tempFiles.end());
}

void AppModel::addEncodedTrack (const EncodedTrack& done)
{
    for (auto& e : encodedTracks)
    {
        if (e.track == done.track && e.format == done.format)
        {
            e.result = done.result;
            return;
        }
    }

    encodedTracks.push_back (done);
}

juce::String AppModel::getEncodedResult (const juce::String& trackPath, int format) const
{
    for (const auto& e : encodedTracks)
        if (e.track == trackPath && e.format == format)
            return e.result;

    return {};
}

//==============================================================================
void AppModel::showSuccess (const juce::String& text) const
{
    // Translates its text itself, so callers pass the untranslated string. The calls to
    // showErrorMessage() in this class differ: they pass text that is already translated.
    Prompts::get().showMessage (Prompts::Icon::info, translate ("Success"), translate (text), translate ("ok"));
}

namespace
{
    /** Why a track file could not be deleted, right after the failed deletion. */
    juce::String deletionCause (const juce::File& file)
    {
        const int error = errno;
        return ! file.exists() ? fileErrorText (ENOENT)
                               : (file.isDirectory() ? fileErrorText (EISDIR) : fileErrorText (error));
    }

    /** A track file that could not be deleted, and why. */
    juce::String deletionFailure (const juce::File& file)
    {
        const auto cause = deletionCause (file);
        return file.getFullPathName() + ": " + cause;
    }
}

void AppModel::deleteTrackFile (int i)
{
    if (! juce::isPositiveAndBelow (i, getNumTracks()))
        return;

    const auto file = juce::File::createFileWithoutCheckingPath (getTrackPath (i));

    if (! file.exists())
    {
        showErrorMessage (translate ("An error occured when trying to delete the track - file not found"));
        removeTrackAt (i);
    }
    else if (file.existsAsFile() && file.deleteFile()) // a folder of that name is never deleted
    {
        removeTrackAt (i);
        showSuccess ("File has been deleted sucessfully");
    }
    else
    {
        showErrorMessage (
            textWithReason (translate ("An error occured when trying to delete the track"), deletionCause (file)));
    }
}

void AppModel::removeTracks (const juce::SparseSet<int>& rows, bool deleteFiles)
{
    juce::Array<int> selected;

    for (int k = 0; k < rows.size(); ++k)
        if (juce::isPositiveAndBelow (rows[k], getNumTracks()))
            selected.add (rows[k]);

    juce::StringArray failures;

    // Rows come in ascending order; each removal moves the later rows up by one.
    for (int k = 0; k < selected.size(); ++k)
    {
        const int row = selected[k] - k;

        if (deleteFiles)
        {
            const auto file = juce::File::createFileWithoutCheckingPath (getTrackPath (row));

            if (file.exists() && ! (file.existsAsFile() && file.deleteFile()))
                failures.add (deletionFailure (file));
        }

        removeTrackAt (row);
    }

    if (! deleteFiles)
        return;

    if (failures.isEmpty())
        showSuccess ("Files have been deleted sucessfully");
    else
        showErrorMessage (textWithReason (
            translate ("Errors occured when trying to delete the tracks - Not all track may have been deleted"),
            failures.joinIntoString ("\n")));
}

void AppModel::deleteAllTrackFiles (bool showSummary)
{
    if (projectType == ProjectType::encodeFiles)
        return;

    juce::StringArray failures;

    // Only files this program wrote are deleted; files the user brought just leave the list.
    for (int i = getNumTracks(); --i >= 0;)
    {
        if (! tracks[(size_t) i].createdByProgram)
            continue;

        const auto file = juce::File::createFileWithoutCheckingPath (tracks[(size_t) i].path);

        if (! file.existsAsFile() || ! file.deleteFile())
            failures.insert (0, deletionFailure (file));
    }

    tracks.clear();

    if (! failures.isEmpty())
        showErrorMessage (textWithReason (juce::String (failures.size())
                                              + translate ("error(s) occured when trying to delete the track(s)"),
                                          failures.joinIntoString ("\n")));
    else if (showSummary)
        showSuccess ("All Files have been deleted sucessfully");
}

void AppModel::clearAlbumData()
{
    album = artist = year = genre = {};
    frontCover = backCover = juce::File();
}

void AppModel::resetProject()
{
    destDir = rootDir;
    tracks.clear();
    recordStateValue = RecordState::noCapture;
    tracksAdded = 0;
    destDirLocked = false; // no capture has started into the output folder yet
}

//==============================================================================
int AppModel::formatFromExtension (const juce::String& path)
{
    struct Ending
    {
        const char* suffix;
        int code;
    };

    static const Ending endings[] = { { ".wav", OutputFormat::wav },           { ".m4a", OutputFormat::itunesAac },
                                      { ".al", OutputFormat::itunesLossless }, { ".aiff", OutputFormat::aiff },
                                      { ".aif", OutputFormat::aiff },          { ".ogg", OutputFormat::oggVorbis },
                                      { ".flac", OutputFormat::flac },         { ".mp3", OutputFormat::itunesMp3 } };

    for (const auto& ending : endings)
        if (path.endsWithIgnoreCase (ending.suffix))
            return ending.code;

    // An unknown ending is treated as WAV, so the result does not prove that the file is one.
    // importAudioFile() checks the endings itself before it asks for a code.
    return OutputFormat::wav;
}

void AppModel::importAudioFile (const juce::String& path)
{
    // Nothing is opened or tested here: a file that cannot be read is refused, with its reason, where it is first
    // used (the media-library decode below never reads anything but a regular file).
    if (path.endsWithIgnoreCase (".wav") || path.endsWithIgnoreCase (".ogg") || path.endsWithIgnoreCase (".flac")
        || path.endsWithIgnoreCase (".aif") || path.endsWithIgnoreCase (".aiff"))
    {
        removeTrack (path);
        addTrack (path, formatFromExtension (path));
        return;
    }

    if (! (path.endsWithIgnoreCase (".mp3") || path.endsWithIgnoreCase (".m4a")))
        return;

    const auto proposed =
        juce::File::createFileWithoutCheckingPath (path.upToLastOccurrenceOf (".", false, false) + ".wav");
    FileMovePair pair (proposed);
    const auto wavPath = pair.chooseOtherTarget();

    if (wavPath.isNotEmpty() && decodeToWav (getConversionSettings(), path, wavPath))
    {
        removeTrack (wavPath);
        addTrack (wavPath, OutputFormat::wav, true);
    }
}

//==============================================================================
juce::File AppModel::getSavedTrackListFile()
{
    return getDocumentsFolder().getChildFile ("Norvale").getChildFile ("Sulcora").getChildFile ("tracklist.sqx");
}

bool AppModel::savedTrackListExists() const
{
    return getSavedTrackListFile().existsAsFile();
}

bool AppModel::deleteSavedTrackList()
{
    const auto file = getSavedTrackListFile();
    return file.existsAsFile() && file.deleteFile();
}

namespace
{
    /** The saved list's folder must be a folder; something else standing at its path is reported, never deleted. */
    bool makeSavedListFolder (const juce::File& folder)
    {
        // Checked on its own so that a plain file at the folder's path makes the call fail before
        // any attempt to create a folder there.
        if (folder.exists() && ! folder.isDirectory())
            return false;

        return folder.isDirectory() || folder.createDirectory().wasOk();
    }

    /** One byte per character; a path holding a character above 255 is written in UTF-8. */
    void writeListLine (juce::OutputStream& out, const juce::String& path)
    {
        bool wide = false;

        // One character above 255 switches the whole path to UTF-8. A path with "é" (233) alone is
        // written with the single byte E9; if it also holds "Ω" (937), the same "é" becomes the
        // two bytes C3 A9. Nothing in the file marks which form a line has, so pathOfListLine()
        // tries both.
        for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
            wide = wide || *p > 255;

        if (wide)
            out.write (path.toRawUTF8(), path.getNumBytesAsUTF8());
        else
            for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
                out.writeByte ((char) (uint8_t) *p);

        out.write ("\r\n", 2);
    }

    /** No path on Linux is longer: a longer line names no file. */
    constexpr size_t maxListLineBytes = 4096;
    /** The saved list is only read while it is a regular file of at most this size. */
    constexpr juce::int64 maxListFileBytes = 16 * 1024 * 1024;

    /** A line as one byte per character. */
    juce::String oneBytePerCharacter (const char* data, size_t size)
    {
        // The extra element stays zero and ends the string for the UTF-32 pointer. A zero inside
        // the data would end it early, which is why pathOfListLine() cuts its input at the first
        // one.
        std::vector<juce::juce_wchar> chars (size + 1, 0);

        for (size_t i = 0; i < size; ++i)
            chars[i] = (juce::juce_wchar) (uint8_t) data[i];

        return juce::String (juce::CharPointer_UTF32 (chars.data()));
    }

    bool isRegularFile (const juce::String& path)
    {
        return CheckedAudioInput::isRegularFile (juce::File::createFileWithoutCheckingPath (path));
    }

    /** The path a line of the saved list names, in whichever of its two encodings names an existing regular
        file (one byte per character first, as the list is written, then UTF-8, as writeListLine writes a path
        beyond 255). Empty when it names none; `shown` is then how the line is shown in the error box. */
    juce::String pathOfListLine (const char* data, size_t size, juce::String& shown)
    {
        const auto* nul = static_cast<const char*> (std::memchr (data, 0, size));
        // A line with a zero byte or more than 4096 bytes can never name a track, yet its
        // beginning is still shown to the user. A line of 5000 bytes is shown by its first 4096
        // and rejected.
        const auto usable = nul == nullptr && size <= maxListLineBytes;
        const auto shownSize = juce::jmin (nul == nullptr ? size : (size_t) (nul - data), maxListLineBytes);

        const auto latin1 = oneBytePerCharacter (data, shownSize);
        shown = latin1;

        if (juce::CharPointer_UTF8::isValidString (data, (int) shownSize))
        {
            const auto asUtf8 = juce::String::fromUTF8 (data, (int) shownSize);

            // The UTF-8 reading is shown only if it has a character above 255, the one case in
            // which writeListLine() uses UTF-8. Bytes C3 A9 are thus shown as two characters,
            // while CE A9 is shown as "Ω".
            for (auto p = asUtf8.getCharPointer(); ! p.isEmpty(); ++p)
                if (*p > 255)
                    shown = asUtf8;

            // Paths are taken exactly as written: only an absolute path naming an existing regular file counts.
            if (usable && latin1.startsWithChar ('/') && isRegularFile (latin1))
                return latin1;

            if (usable && asUtf8.startsWithChar ('/') && isRegularFile (asUtf8))
                return asUtf8;

            return {};
        }

        // Bytes that are not valid UTF-8, such as a lone E9, leave only the reading with one byte
        // per character.
        return usable && latin1.startsWithChar ('/') && isRegularFile (latin1) ? latin1 : juce::String();
    }

    /** Reads the whole saved list, only while it is a regular file of at most maxListFileBytes (a device or a
        FIFO in its place is never read, nor waited for). */
    bool readSavedListFile (const juce::File& file, juce::MemoryBlock& content)
    {
        struct stat info;
        const auto path = file.getFullPathName();

        // Tested before opening, so that a device or FIFO is not even opened.
        if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxListFileBytes)
            return false;

        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            return false;

        // What stands at the path may have changed since the first test, so the opened descriptor
        // is tested again. O_NONBLOCK keeps the open itself from waiting if a FIFO has appeared in
        // between.
        bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxListFileBytes;
        // One byte more than the limit, so that a file growing while it is read is noticed:
        // reading that extra byte makes the total exceed the limit, and the load fails instead of
        // using a truncated list.
        content.setSize ((size_t) maxListFileBytes + 1);
        size_t total = 0;

        while (ok)
        {
            const auto got = ::read (fd, static_cast<char*> (content.getData()) + total, content.getSize() - total);

            // A read interrupted by a signal has transferred nothing and is simply repeated.
            if (got < 0 && errno == EINTR)
                continue;

            ok = got >= 0;

            if (got <= 0)
                break;

            total += (size_t) got;
            ok = total <= (size_t) maxListFileBytes;
        }

        ::close (fd);
        content.setSize (total);
        return ok;
    }
}

bool AppModel::saveTrackList()
{
    const auto file = getSavedTrackListFile();
    const auto folder = file.getParentDirectory();

    if (! makeSavedListFolder (folder))
    {
        showErrorMessage (translate ("Failed to save the track list : ") + folder.getFullPathName());
        return false;
    }

    juce::MemoryOutputStream bytes;
    juce::String leftOut;

    // A line ends at CR or LF: a path holding either would come back as other paths. It is left out and named.
    for (const auto& track : tracks)
    {
        if (track.path.containsAnyOf ("\r\n"))
            leftOut << "\n" << track.path;
        else
            writeListLine (bytes, track.path);
    }

    // Written beside the old list and then moved over it, so a failed save keeps the old one.
    if (const auto written = replaceFileContents (file, bytes.getData(), bytes.getDataSize()); written.failed())
    {
        showErrorMessage (textWithReason (translate ("Failed to save the track list : ") + file.getFullPathName(),
                                          written.getErrorMessage()));
        return false;
    }

    if (leftOut.isNotEmpty())
    {
        showErrorMessage (translate ("Failed to save the track list : ") + leftOut);
        return false;
    }

    return true;
}

bool AppModel::loadSavedTrackList()
{
    const auto file = getSavedTrackListFile();

    if (! makeSavedListFolder (file.getParentDirectory()) || ! file.existsAsFile())
        return false;

    juce::MemoryBlock content;

    if (! readSavedListFile (file, content))
        return false;

    const auto* data = static_cast<const char*> (content.getData());
    const auto size = content.getSize();
    bool allFound = true;
    int found = 0;
    juce::String missing;
    size_t pos = 0;

    while (pos < size)
    {
        // A line ends at LF, CR, CR LF or CR CR LF; the first empty line ends the list.
        auto end = pos;

        // Stops at the line end or at the end of the data, so a last line without a line end is
        // read as well. In that case pos becomes size + 1 below, which ends both this loop and the
        // check of the rest.
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;

        if (end == pos)
            break;

        juce::String shown;
        const auto path = pathOfListLine (data + pos, end - pos, shown);

        // The longest ending is tested first. Otherwise CR CR LF would be taken as a single CR
        // followed by an empty line, and that empty line would end the list.
        if (end + 2 < size && data[end] == '\r' && data[end + 1] == '\r' && data[end + 2] == '\n')
            pos = end + 3;
        else if (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n')
            pos = end + 2;
        else
            pos = end + 1;

        if (path.isNotEmpty())
        {
            addTrack (path, formatFromExtension (path));
            // Counts lines that name an existing file, not tracks added: a path already in the
            // list is refused by addTrack() but still counts as found.
            ++found;
        }
        else
        {
            allFound = false;
            missing << "\n" << shown;
        }
    }

    // Deleted only after a load that lost nothing: the whole file read (at most line ends after the list's
    // end), at least one track, every line an existing file.
    bool readToEnd = true;

    // Text after an empty line was not loaded, so "/a.wav", an empty line and "/b.wav" keep the
    // saved file. No message appears in that case, since no line was reported missing.
    for (auto rest = pos; rest < size; ++rest)
        readToEnd = readToEnd && (data[rest] == '\r' || data[rest] == '\n');

    if (allFound && found > 0 && readToEnd)
        return file.deleteFile();

    if (missing.isNotEmpty())
        showErrorMessage (translate ("Failed to load track(s) : ") + missing);

    return false;
}
