#include "ConvertorWorker.h"
#include "base/CheckedAudioInput.h"
#include "base/SampleConversion.h"
#include "base/VerifiedOutput.h"
#include "base/FileRules.h"

#include <cerrno>
#include <cmath>

//==============================================================================
StereoBlockReader::StereoBlockReader (juce::AudioFormatReader& source, int maxFramesPerBlock,
                                      const CheckedAudioInput* checkedSource)
    : reader (source), checked (checkedSource), blockSize (juce::jmax (1, maxFramesPerBlock))
{
    left.allocate ((size_t) blockSize, true);
    right.allocate ((size_t) blockSize, true);
    buffers[0] = left.get();
    buffers[1] = right.get();
    channels[0] = left.get();
    channels[1] = right.get();
    // The writer takes a list of channel pointers that ends with a null.
    channels[2] = nullptr;
}

int StereoBlockReader::floatTo16Bit (float x) noexcept
{
    return floatToInt16 (x, Int16Scale::times32767);
}

bool StereoBlockReader::read (juce::int64 position, int numFrames)
{
    jassert (numFrames <= blockSize);

    // JUCE's readers hand out silence for what they could not read: the checked source tells.
    if (! reader.read (buffers, 2, position, numFrames, true) || (checked != nullptr && checked->readFailed()))
        return false;

    // A floating-point reader leaves float bits in the int buffers, so each slot is read as a
    // float and overwritten with its integer value. 1.0 becomes 32767 * 65536 = 2147418112, which
    // still fits an int; 32768 * 65536 would not.
    if (reader.usesFloatingPointData)
    {
        for (auto* channel : buffers)
        {
            auto* asFloat = reinterpret_cast<const float*> (channel);

            for (int i = 0; i < numFrames; ++i)
                channel[i] = floatTo16Bit (asFloat[i]) * 65536;
        }
    }

    return true;
}

void StereoBlockReader::copyInterleaved16 (juce::int16* destination, int numFrames) const noexcept
{
    // The shift keeps the top 16 bits, so a converted float sample comes back exactly, while a
    // 24-bit source loses its low 8 bits. numFrames must not exceed what the last read filled.
    for (int i = 0; i < numFrames; ++i)
    {
        *destination++ = (juce::int16) (left[i] >> 16);
        *destination++ = (juce::int16) (right[i] >> 16);
    }
}

//==============================================================================
BlockCopyResult copyBlocks (const CheckedAudioInput& source, juce::AudioFormatWriter& writer, WorkProgress& progress,
                            int blockSize, const std::function<bool()>& outputFailed)
{
    auto& reader = *source.getReader();
    StereoBlockReader blocks (reader, blockSize, &source);
    const auto length = reader.lengthInSamples;

    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        if (progress.shouldStop())
            return BlockCopyResult::cancelled;

        progress.setProgress ((double) position / (double) length);

        const auto numFrames = (int) juce::jmin ((juce::int64) blockSize, length - position);

        if (! blocks.read (position, numFrames))
            return BlockCopyResult::readFailed;

        if (! writer.write (blocks.getChannels(), numFrames))
            return BlockCopyResult::writeFailed;

        if (outputFailed != nullptr && outputFailed())
            return BlockCopyResult::writeFailed;
    }

    return BlockCopyResult::finished;
}

//==============================================================================
juce::String conversionStatusLine (const juce::File& source)
{
    return source.getFileNameWithoutExtension();
}

FormatConversion makeFormatConversion (const juce::File& source, const juce::File& destination,
                                       std::shared_ptr<juce::AudioFormat> sourceFormat,
                                       std::shared_ptr<juce::AudioFormat> destinationFormat, int bitsPerSample,
                                       int qualityOptionIndex)
{
    // Metadata and block size keep their defaults: no entries and 100000 frames.
    FormatConversion conversion;
    conversion.source = source;
    conversion.destination = destination;
    conversion.sourceFormat = std::move (sourceFormat);
    conversion.destinationFormat = std::move (destinationFormat);
    conversion.bitsPerSample = bitsPerSample;
    conversion.qualityOptionIndex = qualityOptionIndex;
    return conversion;
}

bool runFormatConversion (const FormatConversion& conversion, WorkProgress& progress)
{
    jassert (conversion.sourceFormat != nullptr && conversion.destinationFormat != nullptr);

    const auto& destination = conversion.destination;
    progress.setStatus (conversionStatusLine (conversion.source));
    VerifiedOutput::noteResultFailure (destination, {}); // what an earlier run of this name noted is no longer so

    if (! conversion.source.existsAsFile())
        return false;

    auto source = CheckedAudioInput::open (conversion.source, *conversion.sourceFormat);

    if (! source.isOpen() || destination.isDirectory())
        return false;

    // The result is written under a name that did not exist before, and replaces the destination only once it
    // is whole: whatever stood there is never taken for this run's result.
    const auto staging = makeStagingFileFor (destination);
    auto* reader = source.getReader();
    VerifiedOutput verified (staging);
    auto output = verified.open();

    if (output == nullptr)
    {
        VerifiedOutput::noteResultFailure (destination, verified.getFailureText());
        return false;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (
        conversion.destinationFormat->createWriterFor (output.get(), reader->sampleRate, 2, conversion.bitsPerSample,
                                                       conversion.metadata, conversion.qualityOptionIndex));

    if (writer == nullptr)
    {
        output.reset();
        staging.deleteFile();
        return false;
    }

    output.release(); // the writer owns it now

    const auto copied =
        copyBlocks (source, *writer, progress, conversion.blockSize, [&] { return verified.hasFailed(); });

    if (copied == BlockCopyResult::finished)
        progress.setProgress (1.0);

    // Closing the writer writes its last bytes (headers, the encoder's tail); the size on disk then shows whether
    // every byte reached it.
    source.close();
    writer.reset();

    // Why the result is not there, for the message that names the track: what the disk said.
    juce::String failure;

    if (copied == BlockCopyResult::finished && ! verified.verify())
        failure = verified.getFailureText();
    else if (copied == BlockCopyResult::finished && ! replaceWithStagingFile (staging, destination))
        failure = fileErrorText (errno);
    else if (copied == BlockCopyResult::writeFailed)
        failure = verified.getFailureText();

    VerifiedOutput::noteResultFailure (destination, failure);

    if (copied != BlockCopyResult::finished || failure.isNotEmpty())
    {
        staging.deleteFile();
        return false;
    }

    return true;
}
