#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processing/DeclickerState.h"

namespace
{
    constexpr int block = DeclickerState::blockSize;
    constexpr int delay = 52;

    std::vector<float> sine (int length, float amplitude, double frequency = 440.0)
    {
        std::vector<float> x ((size_t) length);

        for (int t = 0; t < length; ++t)
            x[(size_t) t] = amplitude * (float) std::sin (2.0 * M_PI * frequency * t / 44100.0);

        return x;
    }

    /** Runs the declicker over whole blocks of x; returns the output and, per block, whether a line was still
        pending at its end. */
    std::vector<float> declick (std::vector<float> x, float threshold, std::vector<bool>* pending = nullptr)
    {
        DeclickerState state;
        state.init (44100.0);
        state.threshold = threshold;

        for (size_t start = 0; start + block <= x.size(); start += block)
        {
            state.process (x.data() + start);

            if (pending != nullptr)
                pending->push_back (state.countdown >= 0);
        }

        return x;
    }

    float largestStep (const std::vector<float>& x, size_t from, size_t to)
    {
        float step = 0.0f;

        for (auto t = from + 1; t < to; ++t)
            step = std::max (step, std::abs (x[t] - x[t - 1]));

        return step;
    }
}

TEST (Declicker, SilenceStaysSilentWithoutDetections)
{
    std::vector<bool> pending;
    const auto out = declick (std::vector<float> (block * 8, 0.0f), 1.5f, &pending);

    for (auto v : out)
        ASSERT_EQ (v, 0.0f);

    for (bool p : pending)
        EXPECT_FALSE (p);
}

TEST (Declicker, SteadySineComesOutDelayedBy52)
{
    // The sine's onset out of silence may count as a click; once settled, nothing is detected any more.
    const size_t settled = 3 * block;

    for (float amplitude : { 0.01f, 0.5f, 0.99f })
        for (float threshold : { 1.0f, 1.5f, 2.0f })
        {
            const auto in = sine (block * 40, amplitude);
            const auto out = declick (in, threshold);

            for (auto t = settled; t < out.size(); ++t)
                ASSERT_EQ (out[t], in[t - delay]) << "sine " << amplitude << " threshold " << threshold << " at " << t;
        }
}

TEST (Declicker, SpikeAtEveryPositionOfABlockIsBridgedWithoutAStep)
{
    // The detection of a spike starts a fixed number of samples after it, so sweeping the spike over all 256
    // positions of one block also makes detections start on every position, the first sample of a block included,
    // and leaves some lines pending across a block boundary.
    const int spikeBlock = 8;
    const int length = block * 14;
    int pendingAtBlockEnd = 0;

    for (float amplitude : { 0.0f, 0.01f, 0.1f, 0.3f })
    {
        const auto clean = sine (length, amplitude);
        const auto cleanOut = declick (clean, 1.5f);
        const float allowedStep = largestStep (clean, 0, clean.size()) + 1.0e-6f;

        for (int position = 0; position < block; ++position)
        {
            auto in = clean;
            const int spikeAt = spikeBlock * block + position;
            in[(size_t) spikeAt] += 0.9f;

            std::vector<bool> pending;
            const auto out = declick (in, 1.5f, &pending);

            for (bool p : pending)
                pendingAtBlockEnd += p ? 1 : 0;

            const size_t from = (size_t) (spikeBlock - 1) * block;
            const size_t to = (size_t) (spikeBlock + 3) * block;
            ASSERT_LE (largestStep (out, from, to), allowedStep)
                << "sine " << amplitude << ", spike at block position " << position;

            // Away from the click the output is the clean signal delayed.
            for (size_t t = from; t < (size_t) spikeAt; ++t)
                ASSERT_EQ (out[t], cleanOut[t]) << t;

            for (size_t t = (size_t) spikeAt + delay + 40; t < (size_t) length; ++t)
                ASSERT_EQ (out[t], cleanOut[t]) << "sine " << amplitude << " position " << position << " sample " << t;
        }
    }

    EXPECT_GT (pendingAtBlockEnd, 0) << "no line was pending across a block boundary";
}

TEST (Declicker, LowerThresholdFindsWeakerClicks)
{
    // The filter run maps its setting 0..100 to thresholds 2.0..1.0. A weak click on a loud sine passes the strict
    // threshold untouched (delayed like the rest) and is bridged at the eager one.
    auto in = sine (block * 10, 0.3f);
    const size_t clickAt = block * 5 + 17;
    in[clickAt] += 0.013f;

    const auto strict = declick (in, 2.0f);
    const auto eager = declick (in, 1.0f);
    int eagerChanged = 0;

    for (size_t t = 3 * block; t < in.size(); ++t)
    {
        ASSERT_EQ (strict[t], in[t - delay]) << t;
        eagerChanged += eager[t] != in[t - delay] ? 1 : 0;
    }

    EXPECT_GT (eagerChanged, 1);
    EXPECT_NE (eager[clickAt + delay], in[clickAt]) << "the click itself is drawn over";
}
