#pragma once

#include <JuceHeader.h>

#include "ConvertorWorker.h"
#include "encoding/ConversionSettings.h"
#include "base/CheckedAudioInput.h"
#include "LameEncoder.h"
#include "base/VerifiedOutput.h"

/** Fills the library's configuration record for a source of the given sample rate. */
void fillLameConfig (BE_CONFIG& config, double sampleRate, bool vbr, int quality);

//==============================================================================
/** One WAV-to-MP3 encoding through the LAME library: the work of Mp3LameConvertor.

    prepare() loads the library, opens the source and the encoder stream; run() then feeds the source to the
    library in chunks of the library's size (the last one padded with silence) and writes the MP3 bytes into the
    destination.

    - Any failure of prepare() (library missing or incomplete, source missing or not a WAV file, an encoder stream
      the library did not open, a chunk size, buffer size or handle of 0) fails at once: nothing is written.
    - A finished encoding is flushed, the file closed, and the library writes its Xing/LAME frame into it once the
      file's size on disk shows that every byte reached it; a file cut short (a full disk) is deleted, false.
    - A failed or short read in the middle: the stream is flushed, the file closed and deleted, false.
    - A failed write in the middle: the stream is flushed, the file closed and kept, false.
    - An encoding error: the file is closed and kept, the stream closed without a flush, false.
    - Cancel: the file written so far is closed and kept, the stream closed without a flush, false.
    The library is released at the end of run(), or by the destructor when run() never came. */
class Mp3LameConvertorCore
{
public:
    Mp3LameConvertorCore (const juce::File& source, const juce::File& destination, const LameSettings& settings);
    ~Mp3LameConvertorCore();

    /** True when the encoding can start. */
    bool prepare();

    /** Encodes the source into the destination; true when the whole source was encoded and written. */
    bool run (WorkProgress& progress);

private:
    enum class Ending
    {
        flush, // the end of the source, or a failed read or write: flush, close the file
        closeOnly // Cancel or an encoding error: close the file, no further encoding
    };

    bool finish (std::unique_ptr<juce::FileOutputStream> output, Ending ending, bool succeeded);
    void releaseEncoder();

    juce::File source, destination;
    VerifiedOutput verifiedOutput { destination };
    LameSettings settings;
    BE_CONFIG config {};
    CheckedAudioInput input;

    const LameEncoder::EntryPoints* library = nullptr;
    LameEncStream stream = 0;
    uint32_t framesPerChunk = 0;
    uint32_t outputBufferSize = 0;
    juce::HeapBlock<uint8_t> outputBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mp3LameConvertorCore)
};
