#include "encoding/FormatConvertor.h"

#include "encoding/ITunesConversion.h"

FormatConvertor::FormatConvertor (int outputFormat) : row (convertorRowFor (outputFormat)) {}

std::shared_ptr<juce::AudioFormat> FormatConvertor::localDecoderFor (const juce::String& sourcePath)
{
    if (sourcePath.endsWithIgnoreCase (".ogg"))
        return std::make_shared<juce::OggVorbisAudioFormat>();

    if (sourcePath.endsWithIgnoreCase (".flac"))
        return std::make_shared<juce::FlacAudioFormat>();

    if (sourcePath.endsWithIgnoreCase (".aif") || sourcePath.endsWithIgnoreCase (".aiff"))
        return std::make_shared<juce::AiffAudioFormat>();

    return nullptr;
}

FormatConversion FormatConvertor::makeConversion (int outputFormat, const juce::File& source,
                                                  const juce::File& destination)
{
    const auto& r = convertorRowFor (outputFormat);

    if (r.route != ConvertorRow::Route::writer)
        return makeFormatConversion (source, destination, localDecoderFor (source.getFullPathName()),
                                     std::make_shared<juce::WavAudioFormat>(), 16, 0);

    auto conversion = makeFormatConversion (source, destination, std::make_shared<juce::WavAudioFormat>(),
                                            r.writerFormat(), r.bitsPerSample, r.qualityOption);

    if (r.namesEncoder)
        conversion.metadata.set (juce::OggVorbisAudioFormat::encoderName, JUCE_APPLICATION_NAME_STRING);

    return conversion;
}

bool FormatConvertor::usesMediaLibrary (const juce::String& sourcePath) const
{
    return row.route == ConvertorRow::Route::mediaLibrary
           || (row.route == ConvertorRow::Route::wavOutput && localDecoderFor (sourcePath) == nullptr);
}

bool FormatConvertor::convert (const juce::String& sourcePath, const juce::String& destinationPath,
                               const ConversionSettings& settings, WorkRunner& runner, juce::String* resultPath)
{
    const bool viaMediaLibrary = usesMediaLibrary (sourcePath);
    const WorkWindow window { settings.translate (row.title), row.progressBar };
    auto result = destinationPath;

    const bool converted = runner.run (
        window,
        [&] (WorkProgress& progress)
        {
            if (! viaMediaLibrary)
                return runFormatConversion (
                    makeConversion (row.outputFormat, juce::File (sourcePath), juce::File (destinationPath)), progress);

            if (row.statusPrefix != nullptr)
                progress.setStatus (TRANS (row.statusPrefix) + conversionStatusLine (juce::File (sourcePath)));

            if (row.route == ConvertorRow::Route::wavOutput)
            {
                progress.setStatus (TRANS ("Sending track to iTunes..."));
                progress.setProgress (1.0);
            }

            return runITunesConversion (sourcePath, result, settings, progress);
        });

    if (resultPath != nullptr)
        *resultPath = result;

    return converted;
}
