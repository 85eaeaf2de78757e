#include "TrackFilters.h"
#include "FiltersProgressThread.h"
#include "base/Prompts.h"

TrackFilters::TrackFilters() = default;
TrackFilters::~TrackFilters() = default;

bool TrackFilters::applyFilters (const juce::File& input, const juce::File& output, int denoise, int declick,
                                 bool normalize)
{
    return process (input, output, denoise, declick, normalize,
                    [] (FilterRun& work)
                    {
                        FiltersProgressThread thread (work);
                        thread.runThread (juce::Thread::Priority::normal);
                        return thread.result;
                    });
}

bool TrackFilters::applyFiltersWithoutWindow (const juce::File& input, const juce::File& output, int denoise,
                                              int declick, bool normalize, WorkProgress* progress)
{
    return process (input, output, denoise, declick, normalize,
                    [progress] (FilterRun& work)
                    {
                        WorkProgress silent;
                        return work.run (progress != nullptr ? *progress : silent);
                    });
}

bool TrackFilters::process (const juce::File& input, const juce::File& output, int denoise, int declick, bool normalize,
                            const Runner& runner)
{
    if (! openInput (input) || ! readAll())
    {
        source.close();
        samples.free();
        showErrorMessage (textWithReason ("Error while opening input file", source.getReason()));
        return false;
    }

    if (! openOutput (output))
    {
        samples.free();
        const auto cause = verifiedOutput != nullptr ? verifiedOutput->getFailureText() : juce::String();
        verifiedOutput.reset();
        showErrorMessage (textWithReason ("Error while opening output file", cause));
        return false;
    }

    auto result = FilterRun::Result::cancelled;

    {
        FilterRun work (normalize, denoise, declick, samples.get(), numChannels, numFrames, *writer);
        result = runner (work);
    }

    if (result == FilterRun::Result::completed && ! finishOutput())
        result = FilterRun::Result::writeFailed;

    writer.reset(); // completes the header and closes the file
    samples.free();

    // Every byte must be on disk, the last buffered ones and the header too.
    if (result == FilterRun::Result::completed && ! verifiedOutput->verify())
        result = FilterRun::Result::writeFailed;

    // Why, read off the file and its disk before the file goes.
    const auto cause = result == FilterRun::Result::writeFailed ? verifiedOutput->getFailureText() : juce::String();
    verifiedOutput.reset();

    if (result == FilterRun::Result::completed)
        return true;

    // A cancelled or cut-off run leaves no output behind.
    output.deleteFile();

    if (result == FilterRun::Result::writeFailed)
        showErrorMessage (textWithReason ("Error while writing output file", cause));

    return false;
}

//==============================================================================
bool TrackFilters::openInput (const juce::File& file)
{
    juce::WavAudioFormat wav;
    source = CheckedAudioInput::open (file, wav, CheckedAudioInput::Channels::asInFile); // the output keeps them
    return source.isOpen();
}

bool TrackFilters::readAll()
{
    const auto* reader = source.getReader();
    numChannels = (int) reader->numChannels;
    numFrames = reader->lengthInSamples;
    sampleRate = reader->sampleRate;
    bitsPerSample = (int) reader->bitsPerSample;
    metadata.clear();
    metadata.addArray (reader->metadataValues);

    const auto total = numFrames * numChannels;

    if (numChannels <= 0 || numFrames < 0 || total > maxBufferBytes / (juce::int64) sizeof (float))
        return false;

    samples.malloc ((size_t) juce::jmax ((juce::int64) 1, total));

    if (samples == nullptr)
        return false;

    // Chunks go straight into the buffer, one channel after the other; every sample keeps 16-bit precision.
    constexpr int chunkFrames = 16384;
    const bool floatInput = reader->usesFloatingPointData;
    juce::HeapBlock<int> chunk ((size_t) (chunkFrames * numChannels));
    juce::HeapBlock<int*> channels ((size_t) numChannels);

    for (int c = 0; c < numChannels; ++c)
        channels[c] = chunk + c * chunkFrames;

    for (juce::int64 start = 0; start < numFrames; start += chunkFrames)
    {
        const int count = (int) juce::jmin ((juce::int64) chunkFrames, numFrames - start);

        if (! source.getReader()->read (channels.get(), numChannels, start, count, false) || source.readFailed())
            return false;

        for (int c = 0; c < numChannels; ++c)
        {
            const int* samplesIn = channels[c];
            auto* dest = samples + c * numFrames + start;

            for (int i = 0; i < count; ++i)
            {
                int value;

                if (floatInput)
                {
                    float f;
                    std::memcpy (&f, samplesIn + i, sizeof (float));
                    value = FilterRun::toInt16 (f);
                }
                else
                {
                    value = samplesIn[i] >> 16; // the top 16 bits of the left-justified sample
                }

                dest[i] = FilterRun::int16Scale * (float) value;
            }
        }
    }

    source.close();
    return true;
}

bool TrackFilters::openOutput (const juce::File& output)
{
    verifiedOutput = std::make_unique<VerifiedOutput> (output);
    auto stream = verifiedOutput->open();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    auto* rawStream = stream.get();
    writer.reset (wav.createWriterFor (rawStream, sampleRate, (unsigned int) numChannels, bitsPerSample, metadata, 0));

    if (writer == nullptr)
    {
        stream.reset();
        output.deleteFile();
        return false;
    }

    stream.release(); // the writer owns it now
    return true;
}

bool TrackFilters::finishOutput()
{
    // The header and the last buffered bytes must reach the file, or the run did not complete.
    return writer->flush() && ! verifiedOutput->hasFailed();
}
