#include "DeclickerState.h"

void DeclickerState::init (double rate)
{
    *this = DeclickerState();
    sampleRate = (float) rate;
    coefA = 502.6544f / sampleRate;
    coefB = 5026.544f / sampleRate;
    oneMinusA = 1.0f - coefA;
    oneMinusB = 1.0f - coefB;
}

void DeclickerState::process (float* block)
{
    const float a = coefA, b = coefB;

    for (int i = 0; i < blockSize; ++i)
    {
        const float input = block[i];
        delayRing[(std::size_t) delayPos] = input;
        delayPos = delayPos + 1 == delaySize ? 0 : delayPos + 1; // (delayPos + 1) mod delaySize
        const float delayed = delayRing[(std::size_t) delayPos]; // the input of 52 samples earlier

        const float y = b1 * x1 + b0 * input + b2 * x2 - a1 * y1 - a2 * y2;
        y2 = y1;
        y1 = y;
        x2 = x1;
        x1 = input;

        energyRing[(std::size_t) energyPos] = y * y;
        slowEnergy = a * (y * y) + oneMinusA * slowEnergy;
        slowEnergySmooth = b * slowEnergy + oneMinusB * slowEnergySmooth;
        energyPos = energyPos + 1 == energySize ? 0 : energyPos + 1;
        const float old = energyRing[(std::size_t) energyPos]; // the energy of 31 samples earlier
        lagEnergy = b * old + oneMinusB * lagEnergy;
        lagEnergySmooth = b * lagEnergy + oneMinusB * lagEnergySmooth;

        contrast = 5.4f * slowEnergySmooth - lagEnergySmooth;
        const float ratio = lagEnergySmooth / (contrast + 0.000001f);

        if (ratio > threshold) // a ratio that is not a number never counts as a click
        {
            countdown = 14;
        }
        else if (countdown < 0)
        {
            block[i] = delayed;
            lineValue = delayed;
            lineStart = (float) i;
        }
        else if (countdown == 0)
        {
            const float slope = (delayed - lineValue) / ((float) i - lineStart);

            for (int j = (int) lineStart + 1; j <= i; ++j)
            {
                block[j] = lineValue + slope;
                lineValue += slope;
            }

            // The line's last point is the next one's start, also when a detection follows at once.
            lineStart = (float) i;
        }

        --countdown;
    }

    if (countdown >= 0)
    {
        // A line still pending: draw it to the end of the block towards the delayed sample where it will end,
        // c samples after this block's last one (index 255 + c), so that both parts lie on one straight line.
        const int c = countdown;
        const float target = delayRing[(std::size_t) ((delayPos + c) % delaySize)];
        const float slope = (target - lineValue) / ((float) (blockSize - 1 + c) - lineStart);

        for (int j = (int) lineStart + 1; j < blockSize; ++j)
        {
            block[j] = lineValue + slope;
            lineValue += slope;
        }

        --countdown;
    }

    // Indices restart with the next block: the last clean or drawn point becomes the sample before it.
    lineStart = -1.0f;
}
