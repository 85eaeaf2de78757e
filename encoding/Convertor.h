#pragma once

#include <JuceHeader.h>
#include <memory>

#include "base/WorkRunner.h"
#include "encoding/ConversionSettings.h"

/** Turns a source audio file into a destination file through a runner (in the program, modally under a progress
    window). */
class Convertor
{
public:
    virtual ~Convertor() = default;

    /** True when the result was made. resultPath, when given, receives where the result lies: the destination, or
        the final name the media library gave its result. */
    virtual bool convert (const juce::String& sourcePath, const juce::String& destinationPath,
                          const ConversionSettings& settings, WorkRunner& runner,
                          juce::String* resultPath = nullptr) = 0;
};

//==============================================================================
/** How the results of one output format are made: one row of the table of output formats. */
struct ConvertorRow
{
    enum class Route
    {
        writer, // a WAV source written by one of JUCE's writers
        wavOutput, // Ogg Vorbis, FLAC and AIFF decoded here, every other source through the media library
        mediaLibrary, // the media library converts, names, tags and lists the result
        lame // the LAME library (Mp3LameConvertor)
    };

    int outputFormat;
    Route route;
    const char* title; // of the progress window, before translation
    const char* extension;
    bool progressBar = true;
    const char* statusPrefix = nullptr; // the status line: this, then the source's name
    std::shared_ptr<juce::AudioFormat> (*writerFormat)() = nullptr;
    int bitsPerSample = 16;
    int qualityOption = 0;
    bool namesEncoder = false; // the program's name goes into the file as its ENCODER comment
};

/** The row of an output-format code; codes that are not listed are WAV's. */
const ConvertorRow& convertorRowFor (int outputFormat);

/** The converter of an output-format code (WAV's for codes that are not listed). */
std::unique_ptr<Convertor> makeConvertor (int outputFormat);

/** The extension, with its dot, of an output-format code's files. */
juce::String extensionFor (int outputFormat);
