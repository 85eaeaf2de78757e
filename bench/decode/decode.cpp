// FLAC and Ogg Vorbis decoding: the local WAV decoder (the checked opener's FLAC and Ogg Vorbis readers feeding the
// 16-bit stereo WAV writer) against the command-line decoders, each pair timed in the same run.
#include "EncodeBench.h"
#include "encoding/FormatConvertor.h"

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s FLACFILE OGGFILE\n", argv[0]);
        return 2;
    }

    encode_bench::Setup setup;

    if (! encode_bench::parseArguments (argc, argv, setup))
        return 2;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const struct
    {
        const char* name;
        juce::File source;
        const char* theirSettings; // the output and input files follow
    } formats[] = {
        { "flac-decode", cwd.getChildFile (argv[1]), "flac -d -f -s" },
        { "ogg-decode", cwd.getChildFile (argv[2]), "oggdec -Q" },
    };

    for (const auto& format : formats)
    {
        const auto ours = setup.folder.getChildFile ("ours.wav");
        const auto theirs = setup.folder.getChildFile ("theirs.wav");
        const auto command = juce::String (format.theirSettings) + " -o '" + theirs.getFullPathName() + "' '"
                             + format.source.getFullPathName() + "'";
        const auto run = [&]
        {
            WorkProgress progress;
            return runFormatConversion (FormatConvertor::makeConversion (OutputFormat::wav, format.source, ours),
                                        progress);
        };

        if (! encode_bench::timeRow (format.name, setup.rounds, run, ours, command, theirs, format.theirSettings))
            return 1;
    }

    return 0;
}
