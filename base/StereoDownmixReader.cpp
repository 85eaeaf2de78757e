#include "StereoDownmixReader.h"
#include "OggVorbisStreamReader.h"

#include <cmath>
#include <cstring>

namespace
{
    /** -3 dB. */
    const double half = std::sqrt (0.5);
}

bool StereoDownmixReader::weightsFor (ChannelType type, Weights& w)
{
    using T = juce::AudioChannelSet::ChannelType;

    switch ((int) type) // the types that have a place in a stereo mix; any other has none
    {
        case T::left:
        case T::leftCentre:
        case T::wideLeft:
            w = { 1.0, 0.0 };
            return true;
        case T::right:
        case T::rightCentre:
        case T::wideRight:
            w = { 0.0, 1.0 };
            return true;
        case T::centre:
        case T::centreSurround:
        case T::topMiddle:
        case T::topFrontCentre:
        case T::topRearCentre:
            w = { half, half };
            return true;
        case T::leftSurround:
        case T::leftSurroundSide:
        case T::leftSurroundRear:
        case T::topFrontLeft:
        case T::topRearLeft:
        case T::topSideLeft:
            w = { half, 0.0 };
            return true;
        case T::rightSurround:
        case T::rightSurroundSide:
        case T::rightSurroundRear:
        case T::topFrontRight:
        case T::topRearRight:
        case T::topSideRight:
            w = { 0.0, half };
            return true;
        case T::LFE:
        case T::LFE2:
            w = { 0.0, 0.0 };
            return true;
        default:
            return false;
    }
}

bool StereoDownmixReader::canMix (const std::vector<ChannelType>& order)
{
    Weights w;

    for (auto type : order)
        if (! weightsFor (type, w))
            return false;

    return ! order.empty();
}

std::vector<StereoDownmixReader::ChannelType> StereoDownmixReader::channelOrderOf (juce::AudioFormatReader& source)
{
    // Vorbis has an order of its own; the other formats' layouts list their channels in file order (the order of
    // the WAV channel mask, which JUCE's channel types follow).
    if (auto* ogg = dynamic_cast<OggVorbisStreamReader*> (&source))
        return ogg->getChannelOrder();

    const auto layout = source.getChannelLayout();
    std::vector<ChannelType> order;

    for (int i = 0; i < (int) source.numChannels; ++i)
        order.push_back (layout.size() == (int) source.numChannels ? layout.getTypeOfChannel (i)
                                                                   : juce::AudioChannelSet::unknown);

    return order;
}

StereoDownmixReader::StereoDownmixReader (std::unique_ptr<juce::AudioFormatReader> sourceReader,
                                          const std::vector<ChannelType>& order)
    : juce::AudioFormatReader (nullptr, sourceReader->getFormatName()), source (std::move (sourceReader))
{
    jassert (canMix (order) && order.size() == source->numChannels);

    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    lengthInSamples = source->lengthInSamples;
    numChannels = 2;
    usesFloatingPointData = source->usesFloatingPointData;
    metadataValues = source->metadataValues;

    for (auto type : order)
    {
        Weights w;
        weightsFor (type, w);
        weights.push_back (w);
    }

    chunk.malloc ((size_t) chunkFrames * source->numChannels);
    chunkChannels.malloc (source->numChannels + 1);

    for (unsigned int c = 0; c < source->numChannels; ++c)
        chunkChannels[c] = chunk.get() + (size_t) c * chunkFrames;

    chunkChannels[source->numChannels] = nullptr;
}

bool StereoDownmixReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                       juce::int64 startSampleInFile, int numSamples)
{
    const auto sourceChannels = (int) source->numChannels;
    // Integer results are rounded to the source's own width: the step is one unit of its last bit.
    const auto step = usesFloatingPointData ? 1.0 : std::ldexp (1.0, 32 - (int) juce::jlimit (1u, 32u, bitsPerSample));
    const auto lowest = (double) std::numeric_limits<int>::min();
    const auto highest = (double) std::numeric_limits<int>::max() - (step - 1.0);
    bool ok = true;

    for (int done = 0; done < numSamples;)
    {
        const auto n = juce::jmin (chunkFrames, numSamples - done);
        ok = source->read (chunkChannels.get(), sourceChannels, startSampleInFile + done, n, false) && ok;

        for (int side = 0; side < juce::jmin (2, numDestChannels); ++side)
        {
            auto* out = destSamples[side];

            if (out == nullptr)
                continue;

            out += startOffsetInDestBuffer + done;

            for (int i = 0; i < n; ++i)
            {
                double sum = 0.0;

                for (int c = 0; c < sourceChannels; ++c)
                {
                    const auto weight = side == 0 ? weights[(size_t) c].left : weights[(size_t) c].right;

                    if (weight == 0.0)
                        continue;

                    float asFloat;
                    std::memcpy (&asFloat, chunkChannels[c] + i, sizeof (float));
                    sum += weight * (usesFloatingPointData ? (double) asFloat : (double) chunkChannels[c][i]);
                }

                if (usesFloatingPointData)
                {
                    const auto mixed = (float) sum;
                    std::memcpy (out + i, &mixed, sizeof (float));
                }
                else
                {
                    out[i] = (int) juce::jlimit (lowest, highest, std::round (sum / step) * step);
                }
            }
        }

        done += n;
    }

    return ok;
}
