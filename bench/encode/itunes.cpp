// AAC and Apple Lossless through the media-library stand-in (itunes_automation.so beside this program) against
// ffmpeg at the same settings, each pair timed in the same run. Prints one ROW line per format (see
// CMakeLists.txt).
#include "app/AppModel.h"
#include "platform/itunes/ITunesAutomation.h"
#include "base/FileRules.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
    // Reads the steady clock, which changes to the system time do not move, so the difference is
    // pure elapsed time.
    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    juce::String quoted (const juce::File& f)
    {
        return "'" + f.getFullPathName() + "'";
    }

    /** The stand-in driven as the bridge drives it: pick the encoder, convert, wait, take the file. */
    struct MediaLibrary
    {
        const ItAutomationApi* api = nullptr;
        ItObject* app = nullptr;

        // Walks the library's encoder list until the format text of one equals name exactly, then
        // makes that encoder current for the conversions that follow. Gives false when the list
        // cannot be read, when no format matches or when the matching encoder cannot be set.
        bool setEncoder (const juce::String& name)
        {
            ItObject* encoders = nullptr;
            int32_t count = 0;
            if (IT_FAILED (api->getEncoders (app, &encoders)) || IT_FAILED (api->getEncoderCount (encoders, &count)))
                return false;
            bool done = false;
            // Item numbers run from 1 to count inclusive, not from 0. The walk ends as soon as an
            // encoder has been set.
            for (int i = 1; i <= count && ! done; ++i)
            {
                ItObject* encoder = nullptr;
                char* format = nullptr;
                // The order of the tests matters: format is compared after both calls have
                // succeeded and filled it in.
                if (IT_SUCCEEDED (api->getEncoderItem (encoders, i, &encoder))
                    && IT_SUCCEEDED (api->getEncoderFormat (encoder, &format)) && name == format)
                    done = IT_SUCCEEDED (api->putCurrentEncoder (app, encoder));
                api->freeString (format);
                api->release (encoder);
            }
            api->release (encoders);
            return done;
        }

        /** Converts and gives the converted file, removed from the library. */
        juce::File convert (const juce::File& source)
        {
            // An empty File stands for failure here; main finds it out with existsAsFile().
            ItObject* status = nullptr;
            if (IT_FAILED (api->convertFile2 (app, source.getFullPathName().toRawUTF8(), &status)))
                return {};
            // Starts at 1 so that the status is queried at least once. The loop polls without
            // sleeping, so no sleep interval is added to the measured time. A failing query ends
            // the wait too.
            int32_t inProgress = 1;
            while (inProgress != 0)
                if (IT_FAILED (api->getInProgress (status, &inProgress)))
                    break;

            juce::File result;
            ItObject* tracks = nullptr;
            ItObject* track = nullptr;
            ItObject* fileTrack = nullptr;
            char* location = nullptr;
            // Each call needs the object that the one before it gave, so the chain stops at the
            // first failure and leaves the later pointers null.
            if (IT_SUCCEEDED (api->getStatusTracks (status, &tracks))
                && IT_SUCCEEDED (api->getTrackItem (tracks, 1, &track))
                && IT_SUCCEEDED (api->queryFileTrack (track, &fileTrack))
                && IT_SUCCEEDED (api->getLocation (fileTrack, &location)))
            {
                // The path is copied into a juce::String before location is freed below. The
                // caller still needs the file itself, to measure and then delete it.
                result = juce::File (juce::String::fromUTF8 (location));
                api->deleteTrack (track);
            }
            api->freeString (location);
            // Released in the reverse order of acquisition. The null test covers a chain that
            // broke off early.
            for (auto* o : { fileTrack, track, tracks, status })
                if (o != nullptr)
                    api->release (o);
            return result;
        }
    };
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s WAVFILE\n", argv[0]);
        return 2;
    }

    const juce::File wav (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto* repeatSetting = std::getenv ("SULCORA_BENCH_REPEATS");
    const auto rounds = repeatSetting != nullptr ? juce::jmax (1, juce::String (repeatSetting).getIntValue()) : 3;
    const auto folder = wav.getParentDirectory();

    // The stand-in keeps its library and media in the benchmark's own folder.
    const auto data = folder.getChildFile ("media-library");
    setenv (IT_AUTOMATION_DATA_DIR_VARIABLE, data.getFullPathName().toRawUTF8(), 1);

    juce::DynamicLibrary library;
    if (! library.open (programFolder().getChildFile ("itunes_automation.so").getFullPathName()))
    {
        std::fprintf (stderr, "itunes_automation.so not found beside the program\n");
        return 1;
    }
    auto getApi = (ItAutomationGetApiFunction) library.getFunction (IT_AUTOMATION_GET_API_NAME);
    MediaLibrary media;
    media.api = getApi != nullptr ? getApi (IT_AUTOMATION_API_VERSION) : nullptr;
    if (media.api == nullptr || IT_FAILED (media.api->initialize())
        || IT_FAILED (media.api->createApplication (&media.app)))
    {
        std::fprintf (stderr, "the media library cannot be started\n");
        return 1;
    }

    struct Format
    {
        const char* row;
        const char* encoder;
        const char* theirOptions;
    };

    const Format formats[] = {
        { "itunes-aac", "AAC", "-c:a aac -b:a 256k" },
        { "itunes-alac", "Apple Lossless", "-c:a alac" },
    };

    int result = 0;
    for (auto& format : formats)
    {
        if (! media.setEncoder (format.encoder))
        {
            std::fprintf (stderr, "%s: no such encoder\n", format.encoder);
            result = 1;
            break;
        }

        const auto theirs = folder.getChildFile ("theirs.m4a");
        const auto command =
            "ffmpeg -v quiet -y -i " + quoted (wav) + " " + format.theirOptions + " " + quoted (theirs);
        double bestOurs = 1.0e9, bestTheirs = 1.0e9;
        juce::int64 ourBytes = 0;

        // Alternating runs, best of each, so that both see the same cache and machine load.
        for (int round = 0; round < rounds && result == 0; ++round)
        {
            auto start = std::chrono::steady_clock::now();
            const auto ours = media.convert (wav);
            bestOurs = juce::jmin (bestOurs, secondsSince (start));
            if (! ours.existsAsFile())
            {
                std::fprintf (stderr, "%s: our conversion failed\n", format.encoder);
                result = 1;
            }
            ourBytes = ours.getSize();
            ours.deleteFile();

            start = std::chrono::steady_clock::now();
            if (std::system (command.toRawUTF8()) != 0)
            {
                std::fprintf (stderr, "%s: '%s' failed\n", format.encoder, command.toRawUTF8());
                result = 1;
            }
            bestTheirs = juce::jmin (bestTheirs, secondsSince (start));
        }

        const auto theirBytes = theirs.getSize();
        theirs.deleteFile();
        if (result != 0)
            break;
        std::printf ("ROW %s %.3f %.3f %lld %lld ffmpeg %s\n", format.row, bestOurs, bestTheirs, (long long) ourBytes,
                     (long long) theirBytes, format.theirOptions);
        std::fflush (stdout);
    }

    media.api->release (media.app);
    media.api->uninitialize();
    data.deleteRecursively();
    return result;
}
