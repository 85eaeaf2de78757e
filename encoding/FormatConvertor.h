#pragma once

#include "encoding/Convertor.h"
#include "encoding/ConvertorWorker.h"

/** The converter of every output format but LAME's MP3, as its row of the table says: JUCE's writers make AIFF,
    FLAC and Ogg Vorbis files of a WAV source (16 bits, or quality 0.5 for Ogg Vorbis, two channels, the source's
    rate); the WAV output decodes Ogg Vorbis, FLAC and AIFF sources here and hands every other source (in practice
    MP3 and M4A) to the media library; AAC, Apple Lossless and the media library's MP3 are the media library's.

    A media-library conversion asks for the encoder of the settings' output format, so a decode (see
    ConversionSettings::forDecode) gets WAV whatever the row. Work done here stops on Cancel and deletes what it
    was writing; the media library's runs to its end, so its window waits for it without limit. */
class FormatConvertor : public Convertor
{
public:
    explicit FormatConvertor (int outputFormat);

    bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                  const ConversionSettings& settings, WorkRunner& runner, juce::String* resultPath = nullptr) override;

    /** The conversion by JUCE's readers and writers that an output format of the writer route, or the WAV output's
        local decode, runs. */
    static FormatConversion makeConversion (int outputFormat, const juce::File& source, const juce::File& destination);

    /** The reader format for a source decoded here (".ogg", ".flac", ".aif", ".aiff" in any case), or nullptr for a
        source that goes to the media library. */
    static std::shared_ptr<juce::AudioFormat> localDecoderFor (const juce::String& sourcePath);

    /** Whether this converter hands the source to the media library. */
    bool usesMediaLibrary (const juce::String& sourcePath) const;

private:
    const ConvertorRow& row;
};
