#pragma once

// What every encode benchmark program shares: its arguments, the pair timing and the ROW line that `run` reads.
// Header only, so that a program needs nothing beyond the core library to use it.
#include <JuceHeader.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace encode_bench
{
    struct Setup
    {
        juce::File wav, folder; // the test file and the folder to write results into
        int rounds = 3; // SULCORA_BENCH_REPEATS overrides it
    };

    /** argv[1] is the test WAV file. False (after a usage line) without one. */
    inline bool parseArguments (int argc, char** argv, Setup& setup)
    {
        if (argc < 2)
        {
            std::fprintf (stderr, "usage: %s WAVFILE\n", argv[0]);
            return false;
        }

        setup.wav = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
        setup.folder = setup.wav.getParentDirectory();

        if (const auto* repeats = std::getenv ("SULCORA_BENCH_REPEATS"))
            setup.rounds = juce::jmax (1, juce::String (repeats).getIntValue());

        return true;
    }

    inline double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    /** Times our run and the tool's command alternately, rounds times, so that both see the same cache and machine
        load, and keeps the best of each. False (after a line on stderr) when either fails. */
    inline bool timePair (const char* format, int rounds, const std::function<bool()>& ours,
                          const juce::String& theirCommand, double& bestOurs, double& bestTheirs)
    {
        bestOurs = bestTheirs = 1.0e9;

        for (int round = 0; round < rounds; ++round)
        {
            auto start = std::chrono::steady_clock::now();

            if (! ours())
            {
                std::fprintf (stderr, "%s: our conversion failed\n", format);
                return false;
            }

            bestOurs = juce::jmin (bestOurs, secondsSince (start));
            start = std::chrono::steady_clock::now();

            if (std::system (theirCommand.toRawUTF8()) != 0)
            {
                std::fprintf (stderr, "%s: '%s' failed\n", format, theirCommand.toRawUTF8());
                return false;
            }

            bestTheirs = juce::jmin (bestTheirs, secondsSince (start));
        }

        return true;
    }

    /** ROW <format> <our seconds> <their seconds> <our bytes> <their bytes> <their command, as a user would type
        its settings> */
    inline void printRow (const char* format, double ours, double theirs, juce::int64 ourBytes, juce::int64 theirBytes,
                          const juce::String& shownCommand)
    {
        std::printf ("ROW %s %.3f %.3f %lld %lld %s\n", format, ours, theirs, (long long) ourBytes,
                     (long long) theirBytes, shownCommand.toRawUTF8());
        std::fflush (stdout);
    }

    /** One format's row: our run (writing ourFile) and the tool's command (writing theirFile) timed as timePair
        times them, both results' sizes taken and both deleted, then the ROW line. False when either run fails. */
    inline bool timeRow (const char* format, int rounds, const std::function<bool()>& ours, const juce::File& ourFile,
                         const juce::String& theirCommand, const juce::File& theirFile,
                         const juce::String& shownCommand)
    {
        double bestOurs = 0, bestTheirs = 0;
        const bool timed = timePair (format, rounds, ours, theirCommand, bestOurs, bestTheirs);
        const auto ourBytes = ourFile.getSize(), theirBytes = theirFile.getSize();
        ourFile.deleteFile();
        theirFile.deleteFile();

        if (timed)
            printRow (format, bestOurs, bestTheirs, ourBytes, theirBytes, shownCommand);

        return timed;
    }
}
