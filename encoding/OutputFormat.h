#pragma once

/** Output-format codes of tracks and of the chosen output. */
namespace OutputFormat
{
    enum
    {
        wav = 1,
        itunesAac = 2,
        itunesLossless = 3,
        aiff = 4,
        oggVorbis = 5,
        flac = 6,
        itunesMp3 = 7,
        lameMp3 = 8
    };
}

/** True for the codes the media library makes and tags itself: AAC, Apple Lossless and its MP3. */
constexpr bool isMediaLibraryFormat (int code) noexcept
{
    return code == OutputFormat::itunesAac || code == OutputFormat::itunesLossless || code == OutputFormat::itunesMp3;
}
