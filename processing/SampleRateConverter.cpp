#include "processing/SampleRateConverter.h"

#include <cmath>
#include <soxr.h>

SampleRateConverter::SampleRateConverter (double inputRate, double outputRate, int channels)
    : numChannels (channels), inputPointers ((size_t) juce::jmax (1, channels))
{
    if (inputRate <= 0.0 || outputRate <= 0.0 || channels <= 0)
        return;

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    converter = soxr_create (inputRate, outputRate, (unsigned) channels, &error, &io, &quality, &runtime);

    if (error != nullptr && converter != nullptr)
    {
        soxr_delete (converter);
        converter = nullptr;
    }
}

SampleRateConverter::~SampleRateConverter()
{
    if (converter != nullptr)
        soxr_delete (converter);
}

int SampleRateConverter::process (const float* const* input, int numInput, int& inputUsed, float* const* output,
                                  int maxOutput)
{
    inputUsed = 0;

    if (converter == nullptr)
        return -1;

    size_t used = 0, written = 0;
    soxr_error_t error = nullptr;

    if (input == nullptr)
    {
        error =
            soxr_process (converter, nullptr, 0, nullptr, const_cast<float**> (output), (size_t) maxOutput, &written);
    }
    else
    {
        for (int c = 0; c < numChannels; ++c)
            inputPointers[c] = input[c];

        error = soxr_process (converter, inputPointers.get(), (size_t) numInput, &used, const_cast<float**> (output),
                              (size_t) maxOutput, &written);
    }

    if (error != nullptr)
        return -1;

    inputUsed = (int) used;
    return (int) written;
}

juce::int64 SampleRateConverter::outputLength (juce::int64 inputFrames, double inputRate, double outputRate)
{
    return inputRate > 0.0 ? (juce::int64) std::llround ((double) inputFrames * outputRate / inputRate) : 0;
}
