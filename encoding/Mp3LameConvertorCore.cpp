#include "Mp3LameConvertorCore.h"

namespace
{
    // Limits on what a library may report, so that a broken one cannot make the worker allocate without bound.
    constexpr uint32_t maxFramesPerChunk = 1 << 20;
    constexpr uint32_t maxOutputBufferSize = 1 << 26;
}

void fillLameConfig (BE_CONFIG& config, double sampleRate, bool vbr, int quality)
{
    std::memset (&config, 0, sizeof (config));
    config.dwConfig = lameEncConfigLame;
    config.dwStructVersion = lameEncRecordVersion;
    config.dwStructSize = sizeof (BE_CONFIG);
    config.dwSampleRate = (uint32_t) sampleRate;
    config.dwReSampleRate = 44100;
    config.nMode = 1; // joint stereo
    config.dwBitrate = vbr ? 192u : (uint32_t) quality;
    config.nPreset = 4;
    config.bOriginal = 1;
    config.bWriteVBRHeader = 1;
    config.bEnableVBR = vbr ? 1 : 0;
    config.nVBRQuality = vbr ? quality % 10 : 0; // the VBR level 0 is stored as 10
    config.bNoRes = 1;
}

//==============================================================================
Mp3LameConvertorCore::Mp3LameConvertorCore (const juce::File& sourceFile, const juce::File& destinationFile,
                                            const LameSettings& lameSettings)
    : source (sourceFile), destination (destinationFile), settings (lameSettings)
{
}

Mp3LameConvertorCore::~Mp3LameConvertorCore()
{
    releaseEncoder();
}

void Mp3LameConvertorCore::releaseEncoder()
{
    if (library != nullptr && stream != 0)
        library->closeStream (stream);

    stream = 0;

    if (library != nullptr)
        LameEncoder::release();

    library = nullptr;
}

bool Mp3LameConvertorCore::prepare()
{
    VerifiedOutput::noteResultFailure (destination, {}); // what an earlier run of this name noted is no longer so

    if (! LameEncoder::load (settings.library))
        return false;

    library = LameEncoder::get();

    juce::WavAudioFormat wav;
    input = CheckedAudioInput::open (source, wav);
    auto* reader = input.getReader();

    if (reader == nullptr)
    {
        releaseEncoder();
        return false;
    }

    fillLameConfig (config, reader->sampleRate, settings.vbr, settings.quality);

    if (library->initStream (&config, &framesPerChunk, &outputBufferSize, &stream) != lameEncOk)
    {
        stream = 0; // no stream was opened
        releaseEncoder();
        return false;
    }

    // A chunk size of 0 could never advance through the source, and the output needs a buffer and a stream.
    if (stream == 0 || framesPerChunk == 0 || framesPerChunk > maxFramesPerChunk || outputBufferSize == 0
        || outputBufferSize > maxOutputBufferSize)
    {
        releaseEncoder();
        return false;
    }

    outputBuffer.allocate (outputBufferSize, false);
    return true;
}

bool Mp3LameConvertorCore::run (WorkProgress& progress)
{
    progress.setStatus (conversionStatusLine (source));

    if (library == nullptr || stream == 0)
        return false;

    auto output = verifiedOutput.open();

    if (output == nullptr)
        return finish (nullptr, Ending::closeOnly, false);

    const auto chunkFrames = (int) framesPerChunk;
    StereoBlockReader blocks (*input.getReader(), chunkFrames, &input);
    juce::HeapBlock<juce::int16> chunk ((size_t) chunkFrames * 2);
    const auto length = input.getReader()->lengthInSamples;

    for (juce::int64 position = 0; position < length; position += chunkFrames)
    {
        if (progress.shouldStop())
        {
            // Cancelled: the part encoded so far is no result; it goes with the stream.
            finish (std::move (output), Ending::closeOnly, false);
            destination.deleteFile();
            return false;
        }

        progress.setProgress ((double) position / (double) length);

        // Every chunk is a whole chunk: the frames past the end of the source are silence.
        // What a failed or short read gave is not the source: no MP3 of it is kept.
        if (! blocks.read (position, chunkFrames))
        {
            finish (std::move (output), Ending::flush, false);
            destination.deleteFile();
            return false;
        }

        blocks.copyInterleaved16 (chunk.get(), chunkFrames);
        uint32_t bytes = 0;

        if (library->encodeChunk (stream, (uint32_t) chunkFrames * 2, chunk.get(), outputBuffer.get(), &bytes)
                != lameEncOk
            || bytes > outputBufferSize)
            return finish (std::move (output), Ending::closeOnly, false);

        if (! output->write (outputBuffer.get(), bytes) || output->getStatus().failed())
            return finish (std::move (output), Ending::flush, false);
    }

    progress.setProgress (1.0);
    return finish (std::move (output), Ending::flush, true);
}

bool Mp3LameConvertorCore::finish (std::unique_ptr<juce::FileOutputStream> output, Ending ending, bool succeeded)
{
    if (ending == Ending::flush)
    {
        uint32_t bytes = 0;
        const bool flushed =
            library->deinitStream (stream, outputBuffer.get(), &bytes) == lameEncOk && bytes <= outputBufferSize;
        succeeded = succeeded && flushed;

        if (flushed && bytes > 0 && output != nullptr)
            succeeded = output->write (outputBuffer.get(), bytes) && succeeded;
    }

    if (output != nullptr)
    {
        output->flush();
        succeeded = succeeded && output->getStatus().wasOk();
        output.reset(); // the file is closed and complete

        // The info frame goes only into a file whose every byte is on disk; one cut short is deleted, and why is
        // noted for the message that names the track.
        const bool whole = verifiedOutput.verify();
        VerifiedOutput::noteResultFailure (destination, whole ? juce::String() : verifiedOutput.getFailureText());

        if (succeeded && ! whole)
        {
            verifiedOutput.verifyOrDelete();
            succeeded = false;
        }
    }

    input.close();

    // A complete file gets the library's Xing/LAME frame, which also ends the stream; every other ending closes
    // the stream.
    if (succeeded)
    {
        succeeded = library->writeInfoTag (stream, destination.getFullPathName().toRawUTF8()) == lameEncOk;
        stream = 0;
    }

    releaseEncoder();
    outputBuffer.free();
    return succeeded;
}
