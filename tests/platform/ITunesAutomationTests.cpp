#include "support/TestSupport.h"

#include "app/AppModel.h"
#include "platform/itunes/ITunesAutomation.h"
#include "base/FileRules.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdlib>

using namespace testing_support;

namespace
{
    /** The stand-in library loaded from the program folder, with its data folder moved into a temporary one. */
    struct Automation : public ::testing::Test
    {
        TempFolder temp;
        // The function table comes out of this library, so it has to stay open for the calls in
        // TearDown. As a member it closes only when the fixture is destroyed, which is after
        // TearDown and before temp goes.
        juce::DynamicLibrary library;
        // This and app stay null until SetUp obtains them. GoogleTest runs TearDown even when an
        // ASSERT in SetUp has failed, and the null checks there tell it what has to be undone.
        const ItAutomationApi* api = nullptr;
        ItObject* app = nullptr;

        void SetUp() override
        {
            setenv (IT_AUTOMATION_DATA_DIR_VARIABLE, temp.file ("library").getFullPathName().toRawUTF8(), 1);
            ASSERT_TRUE (library.open (programFolder().getChildFile ("itunes_automation.so").getFullPathName()));
            auto getApi = (ItAutomationGetApiFunction) library.getFunction (IT_AUTOMATION_GET_API_NAME);
            ASSERT_NE (getApi, nullptr);
            EXPECT_EQ (getApi (IT_AUTOMATION_API_VERSION + 1), nullptr);
            api = getApi (IT_AUTOMATION_API_VERSION);
            ASSERT_NE (api, nullptr);
            ASSERT_EQ (api->initialize(), IT_S_OK);
            ASSERT_EQ (api->createApplication (&app), IT_S_OK);
        }

        void TearDown() override
        {
            if (api != nullptr)
            {
                // The application is released while the library is still initialized; uninitialize
                // comes last and balances the call in SetUp.
                if (app != nullptr)
                    api->release (app);
                api->uninitialize();
            }
            // The environment belongs to the whole process, so the variable would otherwise stay
            // set for later tests.
            unsetenv (IT_AUTOMATION_DATA_DIR_VARIABLE);
        }

        // Works with any getter of the table that hands out a string. The text is copied into a
        // juce::String first, because the library's own memory is gone after freeString.
        juce::String text (ItResult (*getter) (ItObject*, char**), ItObject* object)
        {
            char* raw = nullptr;
            EXPECT_EQ (getter (object, &raw), IT_S_OK);
            const auto s = juce::String::fromUTF8 (raw);
            api->freeString (raw);
            return s;
        }

        // Looks through the encoders by format name and gives null when none matches. The caller
        // owns the result and must release it; the encoders passed over are released on the way.
        ItObject* encoderNamed (const juce::String& name)
        {
            ItObject* encoders = nullptr;
            EXPECT_EQ (api->getEncoders (app, &encoders), IT_S_OK);
            int32_t count = 0;
            api->getEncoderCount (encoders, &count);
            ItObject* found = nullptr;
            // Items are numbered from 1 to count inclusive, and the search ends at the first
            // match.
            for (int i = 1; i <= count && found == nullptr; ++i)
            {
                ItObject* e = nullptr;
                api->getEncoderItem (encoders, i, &e);
                if (text (api->getEncoderFormat, e) == name)
                    found = e;
                else
                    api->release (e);
            }
            api->release (encoders);
            return found;
        }

        /** Converts with the named encoder and gives the converted file's track (null when none was made). */
        ItObject* convert (const juce::String& encoder, const juce::File& source)
        {
            auto* e = encoderNamed (encoder);
            EXPECT_NE (e, nullptr);
            EXPECT_EQ (api->putCurrentEncoder (app, e), IT_S_OK);
            // The library must remember the current encoder without this reference, as the
            // conversion below starts after it is released.
            api->release (e);

            ItObject* status = nullptr;
            EXPECT_EQ (api->convertFile2 (app, source.getFullPathName().toRawUTF8(), &status), IT_S_OK);
            if (status == nullptr)
                return nullptr;
            // Starts at 1 so that the status is asked at least once.
            int32_t inProgress = 1;
            while (inProgress != 0)
                EXPECT_EQ (api->getInProgress (status, &inProgress), IT_S_OK);
            // The conversion has already ended here. The tracks are read afterwards, so a late
            // stop must not take away a finished result.
            api->stop (app);

            ItObject* tracks = nullptr;
            EXPECT_EQ (api->getStatusTracks (status, &tracks), IT_S_OK);
            int32_t count = 0;
            api->getTrackCount (tracks, &count);
            ItObject* track = nullptr;
            // One source file gives one track, or none when the conversion failed, and then track
            // stays null. Other counts fail the test.
            if (count == 1)
                EXPECT_EQ (api->getTrackItem (tracks, 1, &track), IT_S_OK);
            else
                EXPECT_EQ (count, 0);
            api->release (tracks);
            api->release (status);
            return track;
        }

        // The location is not read from the track itself but from the file track queried from it,
        // which is a reference of its own and is released here. The caller keeps its reference to
        // the track.
        juce::File locationOf (ItObject* track)
        {
            ItObject* fileTrack = nullptr;
            EXPECT_EQ (api->queryFileTrack (track, &fileTrack), IT_S_OK);
            const auto path = text (api->getLocation, fileTrack);
            api->release (fileTrack);
            return juce::File (path);
        }

        // The name matters to the tests: the library names the converted file and the track after
        // it, so Added.wav gives a track called Added.
        juce::File makeSource (const juce::String& name, int channels, int frames, double rate)
        {
            const auto file = temp.file (name);
            EXPECT_TRUE (writeWav (file, makeTone (channels, frames, 440.0, rate), rate));
            return file;
        }
    };

    // The option nw=1 leaves out the section lines, so the answer is plain lines such as
    // codec_name=alac. By default the first audio stream is asked; the artwork check passes "v",
    // because ffprobe lists cover pictures as video streams.
    juce::String probe (const juce::File& file, const juce::String& entries, const juce::String& streams = "a:0")
    {
        juce::String out;
        runCommand ("ffprobe -v error -select_streams " + streams + " -show_entries " + entries + " -of default=nw=1 "
                        + file.getFullPathName().quoted(),
                    &out);
        return out.trim();
    }

    // Brings a file to 16-bit little-endian samples without a header, so that WAV, big-endian AIFF
    // and Apple Lossless can be compared byte by byte. The raw file is written beside the input.
    juce::MemoryBlock decodePcm (const juce::File& file)
    {
        const auto raw = file.getSiblingFile (file.getFileNameWithoutExtension() + "-decoded.raw");
        runCommand ("ffmpeg -v error -y -i " + file.getFullPathName().quoted() + " -f s16le -acodec pcm_s16le "
                    + raw.getFullPathName().quoted());
        juce::MemoryBlock data;
        raw.loadFileAsData (data);
        return data;
    }
}

//==============================================================================
TEST_F (Automation, EncodersAndTheCurrentEncoderKeptBetweenRuns)
{
    ItObject* encoders = nullptr;
    ASSERT_EQ (api->getEncoders (app, &encoders), IT_S_OK);
    int32_t count = 0;
    ASSERT_EQ (api->getEncoderCount (encoders, &count), IT_S_OK);
    juce::StringArray names;
    for (int i = 1; i <= count; ++i)
    {
        ItObject* e = nullptr;
        ASSERT_EQ (api->getEncoderItem (encoders, i, &e), IT_S_OK);
        names.add (text (api->getEncoderFormat, e));
        api->release (e);
    }
    ItObject* none = nullptr;
    // The two positions just outside the valid range: 0, since counting starts at 1, and 6 when
    // there are five encoders.
    EXPECT_EQ (api->getEncoderItem (encoders, 0, &none), IT_E_INVALIDARG);
    EXPECT_EQ (api->getEncoderItem (encoders, count + 1, &none), IT_E_INVALIDARG);
    api->release (encoders);
    EXPECT_EQ (names, juce::StringArray ({ "AAC", "AIFF", "Apple Lossless", "MP3", "WAV" }));

    ItObject* current = nullptr;
    ASSERT_EQ (api->getCurrentEncoder (app, &current), IT_S_OK);
    // With a new data folder nothing has been chosen yet, so this is the default.
    EXPECT_EQ (text (api->getEncoderFormat, current), "AAC");
    api->release (current);

    auto* mp3 = encoderNamed ("MP3");
    ASSERT_EQ (api->putCurrentEncoder (app, mp3), IT_S_OK);
    api->release (mp3);
    // The refused null must also leave the choice alone, since MP3 is still expected below.
    EXPECT_EQ (api->putCurrentEncoder (app, nullptr), IT_E_POINTER);

    // A new application object (another run of the program) finds MP3 current.
    ItObject* second = nullptr;
    ASSERT_EQ (api->createApplication (&second), IT_S_OK);
    ASSERT_EQ (api->getCurrentEncoder (second, &current), IT_S_OK);
    EXPECT_EQ (text (api->getEncoderFormat, current), "MP3");
    api->release (current);
    api->release (second);
    EXPECT_TRUE (temp.file ("library/CurrentEncoder").existsAsFile());
}

TEST_F (Automation, InitialisationIsCountedPerThread)
{
    EXPECT_EQ (api->initializeCount(), 1);
    // SetUp has initialized this thread already. A repeated call reports IT_S_FALSE but still
    // counts, so it needs its own uninitialize; that brings the count from 2 back to 1 for
    // TearDown.
    EXPECT_EQ (api->initialize(), IT_S_FALSE);
    EXPECT_EQ (api->initializeCount(), 2);
    api->uninitialize();

    // Both variables start with values the test does not expect, so they must really be set by the
    // other thread.
    int otherCount = -1;
    ItResult otherCreate = IT_S_OK;
    std::thread other (
        [&]
        {
            otherCount = api->initializeCount();
            ItObject* a = nullptr;
            otherCreate = api->createApplication (&a);
        });
    // The thread writes to locals of this test by reference, so they may be read only after the
    // join.
    other.join();
    EXPECT_EQ (otherCount, 0);
    EXPECT_EQ (otherCreate, IT_CO_E_NOTINITIALIZED);
    EXPECT_EQ (api->createApplication (nullptr), IT_E_POINTER);
}

TEST_F (Automation, ConversionsAreRealFiles)
{
    struct Case
    {
        const char* encoder;
        int channels;
        double rate;
        const char* codec;
        const char* extension;
        int minKbps, maxKbps; // 0: not checked
    };

    // The WAV case is mono at 48000 and the AIFF case runs at 22050, so a fixed channel count or
    // sample rate in the library would show.
    const Case cases[] = {
        { "AAC", 2, 44100.0, "aac", ".m4a", 200, 300 },    { "Apple Lossless", 2, 44100.0, "alac", ".m4a", 0, 0 },
        { "MP3", 2, 44100.0, "mp3", ".mp3", 180, 200 },    { "WAV", 1, 48000.0, "pcm_s16le", ".wav", 0, 0 },
        { "AIFF", 2, 22050.0, "pcm_s16be", ".aif", 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.encoder);
        const auto source =
            makeSource (juce::String ("Take ") + c.encoder + ".wav", c.channels, (int) c.rate * 3, c.rate);
        auto* track = convert (c.encoder, source);
        ASSERT_NE (track, nullptr);
        const auto result = locationOf (track);
        api->release (track);

        EXPECT_EQ (result.getParentDirectory(), temp.file ("library/Media"));
        EXPECT_EQ (result.getFileName(), juce::String ("Take ") + c.encoder + c.extension);
        EXPECT_EQ (probe (result, "stream=codec_name,sample_rate,channels"),
                   juce::String ("codec_name=") + c.codec + "\nsample_rate=" + juce::String ((int) c.rate)
                       + "\nchannels=" + juce::String (c.channels));
        if (c.minKbps > 0)
        {
            // ffprobe answers in bits per second after the equals sign: bit_rate=192000 becomes
            // 192, which lies within the MP3 limits of 180 and 200.
            const auto kbps =
                probe (result, "stream=bit_rate").fromFirstOccurrenceOf ("=", false, false).getIntValue() / 1000;
            EXPECT_GE (kbps, c.minKbps);
            EXPECT_LE (kbps, c.maxKbps);
        }
        // AAC and MP3 are lossy, so their samples cannot be expected to match the source.
        if (juce::String (c.codec) != "aac" && juce::String (c.codec) != "mp3")
        {
            const auto expected = decodePcm (source);
            // Guards the comparison below, which two empty blocks would also pass. Three seconds
            // of stereo at 44100 make 44100 * 3 * 2 * 2 = 529200 bytes.
            EXPECT_EQ (expected.getSize(), (size_t) (c.rate * 3 * c.channels * 2));
            EXPECT_EQ (decodePcm (result), expected) << "lossless output has the source's samples";
        }
    }
}

TEST_F (Automation, TagsAndArtworkAreWrittenIntoTheFile)
{
    // Mixes letters of one, two and three UTF-8 bytes, so a tag stored in a narrower character set
    // would not come back equal.
    const juce::String unicode = juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xc3\x98rsted \xe6\x97\xa5\xe6\x9c\xac");

    juce::Image image (juce::Image::RGB, 8, 8, true);
    const auto jpeg = temp.file ("Front.jpg");
    {
        // The inner block closes the stream, so the picture is completely on disk before the
        // library reads it.
        juce::FileOutputStream out (jpeg);
        juce::JPEGImageFormat().writeImageToStream (image, out);
    }
    const auto png = temp.file ("Back.png");
    {
        juce::FileOutputStream out (png);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // The first two encoders write .m4a and the last writes .mp3, so the tags are tested in both
    // kinds of file.
    for (auto* encoder : { "AAC", "Apple Lossless", "MP3" })
    {
        SCOPED_TRACE (encoder);
        auto* track = convert (encoder, makeSource ("Song.wav", 2, 44100, 44100.0));
        ASSERT_NE (track, nullptr);

        EXPECT_EQ (api->putArtist (track, unicode.toRawUTF8()), IT_S_OK);
        EXPECT_EQ (api->putAlbum (track, ("Album " + unicode).toRawUTF8()), IT_S_OK);
        EXPECT_EQ (api->putName (track, "Song"), IT_S_OK);
        EXPECT_EQ (api->putGenre (track, "Jazz"), IT_S_OK);
        EXPECT_EQ (api->putTrackNumber (track, 7), IT_S_OK);
        EXPECT_EQ (api->putYear (track, 1977), IT_S_OK);
        ItObject* artwork = nullptr;
        EXPECT_EQ (api->addArtworkFromFile (track, jpeg.getFullPathName().toRawUTF8(), &artwork), IT_S_OK);
        api->release (artwork);
        EXPECT_EQ (api->addArtworkFromFile (track, png.getFullPathName().toRawUTF8(), &artwork), IT_S_OK);
        api->release (artwork);
        // Not an image, and a folder: refused with something other than a bad pointer.
        EXPECT_EQ (api->addArtworkFromFile (track, temp.folder.getFullPathName().toRawUTF8(), &artwork),
                   IT_E_INVALIDARG);
        EXPECT_EQ (api->addArtworkFromFile (track, nullptr, &artwork), IT_E_POINTER);

        EXPECT_EQ (text (api->getArtist, track), unicode);
        int32_t number = 0;
        EXPECT_EQ (api->getTrackNumber (track, &number), IT_S_OK);
        EXPECT_EQ (number, 7);

        const auto file = locationOf (track);
        {
            // TagLib reads the file independently of the library, which shows that the values are
            // in the file and not just in the index. The block closes the file before ffprobe and
            // the deletion.
            TagLib::FileRef ref (file.getFullPathName().toRawUTF8());
            ASSERT_FALSE (ref.isNull());
            auto* tag = ref.tag();
            EXPECT_EQ (juce::String::fromUTF8 (tag->artist().toCString (true)), unicode);
            EXPECT_EQ (juce::String::fromUTF8 (tag->album().toCString (true)), "Album " + unicode);
            EXPECT_EQ (juce::String::fromUTF8 (tag->title().toCString (true)), "Song");
            EXPECT_EQ (juce::String::fromUTF8 (tag->genre().toCString (true)), "Jazz");
            EXPECT_EQ (tag->track(), 7u);
            EXPECT_EQ (tag->year(), 1977u);
        }
        const auto pictures = probe (file, "stream=codec_name:stream_disposition=attached_pic", "v");
        // ffprobe reports a JPEG cover as mjpeg. Both pictures must be there, so adding the second
        // may not replace the first.
        EXPECT_TRUE (pictures.contains ("codec_name=mjpeg")) << pictures;
        EXPECT_TRUE (pictures.contains ("codec_name=png")) << pictures;
        EXPECT_TRUE (pictures.contains ("attached_pic=1")) << pictures;

        // Removing the track from the library keeps its file; the track is then gone.
        EXPECT_EQ (api->deleteTrack (track), IT_S_OK);
        EXPECT_EQ (api->putArtist (track, "x"), IT_E_FAIL);
        EXPECT_TRUE (file.existsAsFile());
        // Deleting the track does not end this reference: the object still answers calls, with
        // IT_E_FAIL, and has to be released.
        api->release (track);
        // Each round converts Song.wav, and AAC and Apple Lossless would both name the result
        // Song.m4a, so the name is cleared for the next one.
        file.deleteFile();
    }
}

TEST_F (Automation, Mp3AndM4aSourcesDecodeToWav)
{
    const auto source = makeSource ("Tune.wav", 2, 44100 * 2, 44100.0);
    for (auto* encoder : { "MP3", "AAC" })
    {
        SCOPED_TRACE (encoder);
        auto* encoded = convert (encoder, source);
        ASSERT_NE (encoded, nullptr);
        const auto compressed = locationOf (encoded);
        api->release (encoded);

        auto* decoded = convert ("WAV", compressed);
        ASSERT_NE (decoded, nullptr);
        const auto wav = locationOf (decoded);
        api->release (decoded);

        double rate = 0;
        const auto audio = readAudio (wav, &rate);
        EXPECT_EQ (rate, 44100.0);
        EXPECT_EQ (audio.getNumChannels(), 2);
        // Lossy encoders add delay and padding, so the length may differ from 88200 by up to 2048
        // samples.
        EXPECT_NEAR (audio.getNumSamples(), 44100 * 2, 2048);
        EXPECT_EQ (probe (wav, "stream=codec_name"), "codec_name=pcm_s16le");
        // Skips the first 4096 samples, where encoder delay may leave silence, and measures the
        // next 44100 to prove that the tone survived.
        EXPECT_GT (audio.getRMSLevel (0, 4096, 44100), 0.2f);
    }
}

TEST_F (Automation, LibraryAdditionAndIndex)
{
    const auto file = makeSource ("Added.wav", 2, 1000, 44100.0);
    ItObject* playlist = nullptr;
    ASSERT_EQ (api->getLibraryPlaylist (app, &playlist), IT_S_OK);

    ItObject* status = nullptr;
    EXPECT_EQ (api->addFile (playlist, temp.file ("missing.m4a").getFullPathName().toRawUTF8(), &status),
               IT_E_FILENOTFOUND);
    EXPECT_EQ (status, nullptr);
    ASSERT_EQ (api->addFile (playlist, file.getFullPathName().toRawUTF8(), &status), IT_S_OK);
    int32_t inProgress = 1;
    EXPECT_EQ (api->getInProgress (status, &inProgress), IT_S_OK);
    // Unlike a conversion, an addition is expected to be finished at the first question.
    EXPECT_EQ (inProgress, 0);

    ItObject* tracks = nullptr;
    ASSERT_EQ (api->getStatusTracks (status, &tracks), IT_S_OK);
    ItObject* track = nullptr;
    ASSERT_EQ (api->getTrackItem (tracks, 1, &track), IT_S_OK);
    EXPECT_EQ (text (api->getName, track), "Added");
    // The track points at the original file, so adding does not copy it into the media folder.
    EXPECT_EQ (locationOf (track), file);
    EXPECT_EQ (api->putAlbum (track, "Tab\there"), IT_S_OK);

    const auto index = temp.file ("library/Library.tsv").loadFileAsString();
    EXPECT_TRUE (index.contains (file.getFullPathName())) << index;
    // The index separates its fields with tabs, so the real tab in the album name must be stored
    // as a backslash and a t.
    EXPECT_TRUE (index.contains ("Tab\\there")) << index;

    for (auto* o : { track, tracks, status, playlist })
        api->release (o);
}

TEST_F (Automation, FailedAndStoppedConversionsLeaveNothing)
{
    ItObject* status = nullptr;
    EXPECT_EQ (api->convertFile2 (app, temp.file ("missing.wav").getFullPathName().toRawUTF8(), &status),
               IT_E_FILENOTFOUND);
    EXPECT_EQ (status, nullptr);
    EXPECT_EQ (api->convertFile2 (nullptr, "x", &status), IT_E_POINTER);

    // A text file: the operation ends without a track.
    const auto textFile = temp.file ("notes.wav");
    textFile.replaceWithText ("not audio at all");
    // The start itself succeeds, as convert expects; the failure shows only as an empty track
    // list.
    EXPECT_EQ (convert ("AAC", textFile), nullptr);

    // A long conversion stopped at once.
    const auto longSource = makeSource ("Long.wav", 2, 44100 * 120, 44100.0);
    auto* e = encoderNamed ("Apple Lossless");
    ASSERT_EQ (api->putCurrentEncoder (app, e), IT_S_OK);
    api->release (e);
    ASSERT_EQ (api->convertFile2 (app, longSource.getFullPathName().toRawUTF8(), &status), IT_S_OK);
    EXPECT_EQ (api->stop (app), IT_S_OK);
    int32_t inProgress = 1;
    // The limit of 500 reads makes a conversion that ignores stop fail the test instead of hanging
    // it.
    int reads = 0;
    while (inProgress != 0 && reads++ < 500)
        EXPECT_EQ (api->getInProgress (status, &inProgress), IT_S_OK);
    EXPECT_EQ (inProgress, 0);
    ItObject* tracks = nullptr;
    ASSERT_EQ (api->getStatusTracks (status, &tracks), IT_S_OK);
    // Starts at -1 so that the expected 0 has to come from the library.
    int32_t count = -1;
    EXPECT_EQ (api->getTrackCount (tracks, &count), IT_S_OK);
    EXPECT_EQ (count, 0);
    api->release (tracks);
    api->release (status);

    // Covers the failed and the stopped conversion together: neither may leave a partial file
    // behind.
    EXPECT_EQ (temp.file ("library/Media").getNumberOfChildFiles (juce::File::findFiles), 0);
}
