// FLAC and Ogg Vorbis: our converters' core against the command-line encoders a user would run at the
// converters' settings, each pair timed in the same run. Prints one ROW line per format (see CMakeLists.txt).
#include "EncodeBench.h"
#include "encoding/FormatConvertor.h"

namespace
{
    struct Format
    {
        const char* name;
        int outputFormat;
        const char* extension;
        const char* theirSettings; // the output and input files follow
    };

    juce::String quoted (const juce::File& f)
    {
        return "'" + f.getFullPathName() + "'";
    }
}

int main (int argc, char** argv)
{
    encode_bench::Setup setup;

    if (! encode_bench::parseArguments (argc, argv, setup))
        return 2;

    const Format formats[] = {
        // Our FLAC writer uses compression level 0 (with adaptive mid-side stereo).
        { "flac-level-0", OutputFormat::flac, ".flac", "flac -0 -f -s" },
        { "ogg-vorbis", OutputFormat::oggVorbis, ".ogg", "oggenc -q 5 -Q" },
    };

    for (auto& format : formats)
    {
        const auto ours = setup.folder.getChildFile (juce::String ("ours") + format.extension);
        const auto theirs = setup.folder.getChildFile (juce::String ("theirs") + format.extension);
        const auto command = juce::String (format.theirSettings) + " -o " + quoted (theirs) + " " + quoted (setup.wav);
        const auto run = [&]
        {
            WorkProgress progress;
            return runFormatConversion (FormatConvertor::makeConversion (format.outputFormat, setup.wav, ours),
                                        progress);
        };

        if (! encode_bench::timeRow (format.name, setup.rounds, run, ours, command, theirs, format.theirSettings))
            return 1;
    }

    return 0;
}
