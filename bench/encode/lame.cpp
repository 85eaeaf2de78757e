// LAME MP3: our converter's core (through lame_enc.so) against the lame command at the same settings, VBR level 2
// and 320 kbit/s, each pair timed in the same run. The library's encoder record always turns the bit reservoir off,
// so the command does too (--nores). Prints one ROW line per setting (see CMakeLists.txt).
#include "encoding/Mp3LameConvertorCore.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
    struct Setting
    {
        const char* name;
        bool vbr;
        int quality;
        const char* theirCommand; // with the input and output file appended
    };

    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    juce::String quoted (const juce::File& f)
    {
        return "'" + f.getFullPathName().replace ("'", "'\\''") + "'";
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s WAVFILE\n", argv[0]);
        return 2;
    }

    const juce::File wav (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto library =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("lame_enc.so");
    const auto* repeatSetting = std::getenv ("SULCORA_BENCH_REPEATS");
    const auto rounds = repeatSetting != nullptr ? juce::jmax (1, juce::String (repeatSetting).getIntValue()) : 3;
    const auto folder = wav.getParentDirectory();

    const Setting settings[] = {
        { "lame-vbr2", true, 2, "lame --quiet --nores -V 2" },
        { "lame-cbr320", false, 320, "lame --quiet --nores -b 320" },
    };

    for (auto& setting : settings)
    {
        const auto ours = folder.getChildFile ("ours.mp3");
        const auto theirs = folder.getChildFile ("theirs.mp3");
        const auto command = juce::String (setting.theirCommand) + " " + quoted (wav) + " " + quoted (theirs);
        double bestOurs = 1.0e9, bestTheirs = 1.0e9;

        // Alternating runs, best of each, so that both see the same cache and machine load.
        for (int round = 0; round < rounds; ++round)
        {
            auto start = std::chrono::steady_clock::now();
            Mp3LameConvertorCore core (wav, ours, { library, setting.vbr, setting.quality });
            WorkProgress progress;

            if (! core.prepare() || ! core.run (progress))
            {
                std::fprintf (stderr, "%s: our conversion failed (library %s)\n", setting.name,
                              library.getFullPathName().toRawUTF8());
                return 1;
            }

            bestOurs = juce::jmin (bestOurs, secondsSince (start));

            start = std::chrono::steady_clock::now();

            if (std::system (command.toRawUTF8()) != 0)
            {
                std::fprintf (stderr, "%s: '%s' failed\n", setting.name, command.toRawUTF8());
                return 1;
            }

            bestTheirs = juce::jmin (bestTheirs, secondsSince (start));
        }

        const auto ourBytes = ours.getSize(), theirBytes = theirs.getSize();
        ours.deleteFile();
        theirs.deleteFile();
        std::printf ("ROW %s %.3f %.3f %lld %lld %s\n", setting.name, bestOurs, bestTheirs, (long long) ourBytes,
                     (long long) theirBytes, setting.theirCommand);
        std::fflush (stdout);
    }

    return 0;
}
