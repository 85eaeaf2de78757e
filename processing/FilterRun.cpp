#include "FilterRun.h"
#include "Normaliser.h"

#include <cstring>

FilterRun::FilterRun (bool normalizeFirst, int denoiseSetting, int declickSetting, float* sampleBuffer, int channels,
                      juce::int64 frames, juce::AudioFormatWriter& output)
    : normalize (normalizeFirst), denoise (denoiseSetting), declick (declickSetting), samples (sampleBuffer),
      numChannels (channels), numFrames (frames), writer (output)
{
}

bool FilterRun::readBlock (const float* source, float* block, juce::int64 frames, int channels, juce::int64 blockIndex)
{
    const auto first = blockIndex * blockFrames;

    if (frames - first < blockFrames)
        return false;

    std::memcpy (block, source + first * channels, sizeof (float) * (size_t) (blockFrames * channels));
    return true;
}

FilterRun::Result FilterRun::run (WorkProgress& progress)
{
    if (normalize)
    {
        progress.setStatus ("Normalizing...");
        Normaliser::normalise (samples, numFrames * numChannels, [&] (double p) { progress.setProgress (p); });
    }

    // The filters are tuned for 44100 Hz whatever the file's rate.
    constexpr double filterRate = 44100.0;
    declickers.assign ((size_t) numChannels, {});
    denoisers.resize ((size_t) numChannels);

    for (int c = 0; c < numChannels; ++c)
    {
        declickers[(size_t) c].init (filterRate);
        declickers[(size_t) c].threshold = (float) (2.0 - declick / 100.0);
        denoisers[(size_t) c].init (filterRate);
        denoisers[(size_t) c].amount = (float) (denoise / 100.0);
    }

    channelBlocks.assign ((size_t) (numChannels * blockFrames), 0);
    channelPointers.resize ((size_t) numChannels);

    for (int c = 0; c < numChannels; ++c)
        channelPointers[(size_t) c] = channelBlocks.data() + c * blockFrames;

    std::vector<float> inBlock ((size_t) (numChannels * blockFrames)), outBlock (inBlock.size());
    float work[blockFrames];

    progress.setStatus ("Applying filters...");
    juce::int64 framesDone = 0;
    auto result = Result::completed;

    for (juce::int64 blockIndex = 0; readBlock (samples, inBlock.data(), numFrames, numChannels, blockIndex);
         ++blockIndex)
    {
        if (progress.shouldStop())
            return Result::cancelled;

        progress.setProgress ((double) framesDone / (double) numFrames);
        framesDone += blockFrames;

        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < blockFrames; ++i)
                work[i] = inBlock[(size_t) (i * numChannels + c)];

            if (declick != -1)
                declickers[(size_t) c].process (work);

            if (denoise != -1)
                denoisers[(size_t) c].process (work);

            for (int i = 0; i < blockFrames; ++i)
                outBlock[(size_t) (i * numChannels + c)] = work[i] * outputGain;
        }

        if (! writeBlock (outBlock.data()))
        {
            result = Result::writeFailed;
            break;
        }
    }

    progress.setProgress (1.0);
    declickers.clear();
    denoisers.clear();
    return result;
}

bool FilterRun::writeBlock (const float* block)
{
    // Every sample leaves with 16-bit precision; a 32-bit writer stores floats, the others left-justified ints.
    const bool floatOutput = writer.isFloatingPoint();

    for (int c = 0; c < numChannels; ++c)
    {
        auto* dest = channelBlocks.data() + c * blockFrames;

        for (int i = 0; i < blockFrames; ++i)
        {
            const int value = toInt16 (block[i * numChannels + c]);

            if (floatOutput)
            {
                const float f = (float) value * int16Scale;
                std::memcpy (dest + i, &f, sizeof (float));
            }
            else
            {
                dest[i] = value * 65536;
            }
        }
    }

    return writer.write (channelPointers.data(), blockFrames);
}
