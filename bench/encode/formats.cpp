// FLAC and Ogg Vorbis: our converters' core against the command-line encoders a user would run at the
// converters' settings, each pair timed in the same run. Prints one ROW line per format (see CMakeLists.txt).
#include "encoding/FlacConvertor.h"
#include "encoding/OggConvertor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
    struct Format
    {
        const char* name;
        FormatConversion (*make) (const juce::File&, const juce::File&);
        const char* extension;
        const char* theirCommand; // with the output and input file appended
    };

    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    juce::String quoted (const juce::File& f) { return "'" + f.getFullPathName() + "'"; }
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

    const Format formats[] = {
        { "flac", FlacConvertor::makeConversion, ".flac", "flac -5 -f -s -o" },
        { "ogg-vorbis", OggConvertor::makeConversion, ".ogg", "oggenc -q 5 -Q -o" },
    };

    for (auto& format : formats)
    {
        const auto ours = folder.getChildFile (juce::String ("ours") + format.extension);
        const auto theirs = folder.getChildFile (juce::String ("theirs") + format.extension);
        const auto command = juce::String (format.theirCommand) + " " + quoted (theirs) + " " + quoted (wav);
        double bestOurs = 1.0e9, bestTheirs = 1.0e9;

        // Alternating runs, best of each, so that both see the same cache and machine load.
        for (int round = 0; round < rounds; ++round)
        {
            ConversionProgress progress;
            auto start = std::chrono::steady_clock::now();

            if (! runFormatConversion (format.make (wav, ours), progress))
            {
                std::fprintf (stderr, "%s: our conversion failed\n", format.name);
                return 1;
            }

            bestOurs = juce::jmin (bestOurs, secondsSince (start));

            start = std::chrono::steady_clock::now();

            if (std::system (command.toRawUTF8()) != 0)
            {
                std::fprintf (stderr, "%s: '%s' failed\n", format.name, command.toRawUTF8());
                return 1;
            }

            bestTheirs = juce::jmin (bestTheirs, secondsSince (start));
        }

        ours.deleteFile();
        theirs.deleteFile();
        std::printf ("ROW %s %.3f %.3f %s\n", format.name, bestOurs, bestTheirs,
                     juce::String (format.theirCommand).upToLastOccurrenceOf (" -o", false, false).toRawUTF8());
        std::fflush (stdout);
    }

    return 0;
}
