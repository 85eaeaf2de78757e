#include "encoding/Convertor.h"

#include "encoding/FlacLevelZeroFormat.h"
#include "encoding/FormatConvertor.h"
#include "encoding/Mp3LameConvertor.h"

namespace
{
    template <typename Format>
    std::shared_ptr<juce::AudioFormat> make()
    {
        return std::make_shared<Format>();
    }

    using Route = ConvertorRow::Route;

    // clang-format off
    const ConvertorRow rows[] = {
        // code                        route                title                               extension
        { OutputFormat::wav,            Route::wavOutput,    "Converting to WAV...",            ".wav" },
        { OutputFormat::itunesAac,      Route::mediaLibrary, "Converting to AAC...",            ".m4a" },
        { OutputFormat::itunesLossless, Route::mediaLibrary, "Converting to Apple Lossless...", ".m4a" },
        { OutputFormat::aiff,           Route::writer,       "Converting to aiff...",           ".aiff", true, nullptr,
          make<juce::AiffAudioFormat> },
        // Quality option 5 is quality 0.5; the bit depth is ignored by the Vorbis writer.
        { OutputFormat::oggVorbis,      Route::writer,       "Converting to ogg...",            ".ogg",  true, nullptr,
          make<juce::OggVorbisAudioFormat>, 32, 5, true },
        { OutputFormat::flac,           Route::writer,       "Converting to flac...",           ".flac", true, nullptr,
          make<FlacLevelZeroFormat> },
        { OutputFormat::itunesMp3,      Route::mediaLibrary, "Converting to mp3...",            ".mp3",  false,
          "Converting " },
        { OutputFormat::lameMp3,        Route::lame,         "Converting to mp3...",            ".mp3" },
    };
    // clang-format on
}

const ConvertorRow& convertorRowFor (int outputFormat)
{
    for (const auto& row : rows)
        if (row.outputFormat == outputFormat)
            return row;

    return rows[0];
}

std::unique_ptr<Convertor> makeConvertor (int outputFormat)
{
    if (convertorRowFor (outputFormat).route == ConvertorRow::Route::lame)
        return std::make_unique<Mp3LameConvertor>();

    return std::make_unique<FormatConvertor> (outputFormat);
}

juce::String extensionFor (int outputFormat)
{
    return convertorRowFor (outputFormat).extension;
}
