#include "FilterRun.h"
#include "DeclickerState.h"
#include "DenoiserState.h"
#include "Normaliser.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    constexpr int blockFrames = FilterRun::blockFrames;
    constexpr int declickerDelay = 52, denoiserDelay = 896;

    /** Frames of reflected signal fed before a channel's first sample, so that the declicker's envelopes have
        settled on the signal when it begins (the slowest follows about 80 Hz: a few hundred frames). */
    constexpr int leadFrames = 1024;

    /** A denoiser started afresh gives what one that ran from the start gives once every frame it adds up covers
        only samples it was fed: 1023 + 896 frames after its start, rounded up to whole blocks. */
    constexpr int denoiserWarmUp = 2048;

    /** The filters are tuned for 44100 Hz whatever the file's rate. */
    constexpr double filterRate = 44100.0;

    juce::int64 roundUpToBlocks (juce::int64 frames)
    {
        return (frames + blockFrames - 1) / blockFrames * blockFrames;
    }

    //==============================================================================
    /** One channel of a run and the stream its denoiser is fed.

        The stream is the channel between odd reflections of its ends (x[-t] = 2 x[0] - x[t], and likewise after
        the last sample), so that the signal runs on smoothly where the file begins and ends, with a lead of
        reflected samples before the first one; with the declicker on, it is the declicker's output of that. The
        declicker writes its output over the channel's own samples (each once it has read past it) and keeps the
        parts that lie before and after them apart; a copy of the channel's last samples keeps the reflection
        after the end readable. */
    class ChannelStream
    {
    public:
        ChannelStream (float* channelSamples, juce::int64 numFrames, int lead, int declick, juce::int64 streamLength)
            : samples (channelSamples), length (numFrames), leadLength (lead), declickOn (declick != -1),
              declickSetting (declick), delay (declickOn ? declickerDelay : 0), end (streamLength)
        {
            if (declickOn)
            {
                before.assign ((size_t) (leadLength + delay), 0.0f);
                after.assign ((size_t) juce::jmax ((juce::int64) 0, end - (leadLength + delay + length)), 0.0f);
            }

            const auto kept = juce::jmin (length, (juce::int64) (end - leadLength - length + 2 * blockFrames));
            lastSamplesFrom = length - juce::jmax ((juce::int64) 0, kept);
            lastSamples.assign (samples + lastSamplesFrom, samples + length);
            available = declickOn ? 0 : end;
        }

        /** The frames between a sample of the channel and its place in the stream. */
        int getOffset() const noexcept { return leadLength + delay; }

        /** Copies n frames of the stream from index j, once they are available. */
        void read (float* dest, juce::int64 j, int n) const
        {
            if (! declickOn)
            {
                readExtended (dest, j - leadLength, n);
                return;
            }

            // The parts before the channel's samples, over them and after them.
            for (int i = 0; i < n;)
            {
                const auto t = j + i - getOffset();
                int count;

                if (t < 0)
                {
                    count = (int) juce::jmin ((juce::int64) (n - i), -t);
                    std::memcpy (dest + i, before.data() + (j + i), sizeof (float) * (size_t) count);
                }
                else if (t < length)
                {
                    count = (int) juce::jmin ((juce::int64) (n - i), length - t);
                    std::memcpy (dest + i, samples + t, sizeof (float) * (size_t) count);
                }
                else
                {
                    count = n - i;
                    std::memcpy (dest + i, after.data() + (t - length), sizeof (float) * (size_t) count);
                }

                i += count;
            }
        }

        /** Stream frames ready to be read. */
        juce::int64 getAvailable() const noexcept { return available; }

        /** Runs the declicker over the channel, telling `handOn` each time another chunk of the stream is ready;
            ends early when `stop` is set. */
        template <typename HandOn>
        void declick (const std::atomic<bool>& stop, HandOn&& handOn)
        {
            DeclickerState declicker;
            declicker.init (filterRate);
            declicker.threshold = (float) (2.0 - declickSetting / 100.0);
            float block[blockFrames];

            for (juce::int64 j = 0; j < end && ! stop; j += blockFrames)
            {
                readExtended (block, j - leadLength, blockFrames);
                declicker.process (block);

                for (int i = 0; i < blockFrames && j + i < end;)
                {
                    const auto t = j + i - getOffset();
                    int count;

                    if (t < 0)
                    {
                        count = (int) juce::jmin ((juce::int64) (blockFrames - i), -t);
                        std::memcpy (before.data() + (j + i), block + i, sizeof (float) * (size_t) count);
                    }
                    else if (t < length)
                    {
                        // Its own input was read a declicker's delay ago.
                        count = (int) juce::jmin ((juce::int64) (blockFrames - i), length - t);
                        std::memcpy (samples + t, block + i, sizeof (float) * (size_t) count);
                    }
                    else
                    {
                        count = (int) juce::jmin ((juce::int64) (blockFrames - i), end - (j + i));
                        std::memcpy (after.data() + (t - length), block + i, sizeof (float) * (size_t) count);
                    }

                    i += count;
                }

                if ((j + blockFrames) % FilterRun::chunkFrames == 0 || j + blockFrames >= end)
                {
                    available = juce::jmin (end, j + blockFrames);
                    handOn();
                }
            }
        }

    private:
        /** The channel's own sample as it was before the declicker wrote over it. */
        float original (juce::int64 t) const
        {
            return t >= lastSamplesFrom ? lastSamples[(size_t) (t - lastSamplesFrom)] : samples[t];
        }

        /** Copies n samples of the channel from time t, reflected beyond its ends. */
        void readExtended (float* dest, juce::int64 t, int n) const
        {
            if (t >= 0 && t + n <= lastSamplesFrom)
            {
                std::memcpy (dest, samples + t, sizeof (float) * (size_t) n);
                return;
            }

            for (int i = 0; i < n; ++i)
                dest[i] = extended (t + i);
        }

        /** The channel at time t, reflected beyond its ends. */
        float extended (juce::int64 t) const
        {
            if (length <= 0)
                return 0.0f;

            const auto last = length - 1;

            if (t < 0)
                return 2.0f * original (0) - original (juce::jmin (-t, last));

            if (t > last)
                return 2.0f * original (last) - original (juce::jmax ((juce::int64) 0, 2 * last - t));

            return original (t);
        }

        float* const samples;
        const juce::int64 length;
        const int leadLength;
        const bool declickOn;
        const int declickSetting;
        const int delay;
        const juce::int64 end;
        std::vector<float> before, after, lastSamples;
        juce::int64 lastSamplesFrom = 0;
        std::atomic<juce::int64> available { 0 };
    };

    //==============================================================================
    /** What the threads of a run share: the next chunk to filter, the chunks filtered and written, and the stop.
        Each side waits on a condition of its own, so that a change wakes only the threads it concerns. */
    struct RunState
    {
        std::mutex lock;
        std::condition_variable forWorkers, forDeclicked, forWriter;
        juce::int64 nextJob = 0, written = 0;
        std::vector<char> done; // per slot and channel: the chunk there is filtered
        std::atomic<bool> stop { false };

        /** Wakes everyone waiting on a condition whose value was changed outside the lock. */
        void wake (std::condition_variable& waiting)
        {
            {
                const std::lock_guard<std::mutex> l (lock);
            }

            waiting.notify_all();
        }
    };
}

//==============================================================================
FilterRun::FilterRun (bool normalizeFirst, int denoiseSetting, int declickSetting, float* sampleBuffer, int channels,
                      juce::int64 frames, juce::AudioFormatWriter& output)
    : normalize (normalizeFirst), denoise (denoiseSetting), declick (declickSetting), samples (sampleBuffer),
      numChannels (channels), numFrames (frames), writer (output)
{
}

int FilterRun::delayOf (int denoiseSetting, int declickSetting)
{
    return (declickSetting != -1 ? declickerDelay : 0) + (denoiseSetting != -1 ? denoiserDelay : 0);
}

FilterRun::Result FilterRun::run (WorkProgress& progress)
{
    if (normalize)
    {
        progress.setStatus ("Normalizing...");
        Normaliser::normalise (samples, numFrames * numChannels, [&] (double p) { progress.setProgress (p); });
    }

    progress.setStatus ("Applying filters...");
    progress.setProgress (0.0);

    const bool denoiseOn = denoise != -1;
    const int lead = denoiseOn || declick != -1 ? leadFrames : 0;
    const int denoiserDelayHere = denoiseOn ? denoiserDelay : 0;

    // Every stream goes far enough for the denoiser to hand out the channel's last sample, in whole blocks.
    const auto streamLength = roundUpToBlocks (lead + delayOf (denoise, declick) + numFrames) + blockFrames;

    std::vector<std::unique_ptr<ChannelStream>> streams;

    for (int c = 0; c < numChannels; ++c)
        streams.push_back (
            std::make_unique<ChannelStream> (samples + c * numFrames, numFrames, lead, declick, streamLength));

    const auto numChunks = (numFrames + chunkFrames - 1) / chunkFrames;
    const auto chunkLength = [this] (juce::int64 k)
    { return (int) juce::jmin ((juce::int64) chunkFrames, numFrames - k * chunkFrames); };

    // The filtered chunks wait in a ring of slots (one chunk of every channel each) until they are written. A
    // thread for each processor, and none that would find no chunk.
    const auto totalJobs = numChunks * numChannels;
    const int workers = (int) juce::jlimit ((juce::int64) 1, (juce::int64) 16,
                                            juce::jmin ((juce::int64) juce::SystemStats::getNumCpus(), totalJobs));
    const int slots = (workers + numChannels - 1) / numChannels + 1;
    std::vector<float> ring ((size_t) slots * (size_t) numChannels * chunkFrames);
    const auto slotOf = [&] (juce::int64 k, int c)
    { return ring.data() + ((size_t) (k % slots) * (size_t) numChannels + (size_t) c) * chunkFrames; };

    RunState state;
    state.done.assign ((size_t) slots * (size_t) numChannels, 0);

    // Filters the chunk of one channel: a denoiser started afresh a warm-up before it, fed the channel's stream.
    const auto filterChunk = [&] (juce::int64 k, int c)
    {
        auto& stream = *streams[(size_t) c];
        float* out = slotOf (k, c);
        const int n = chunkLength (k);
        const auto first = k * chunkFrames + stream.getOffset() + denoiserDelayHere; // the stream index of out[0]
        const auto needed = juce::jmin (streamLength, roundUpToBlocks (first + n));

        {
            std::unique_lock<std::mutex> l (state.lock);
            state.forDeclicked.wait (l, [&] { return state.stop || stream.getAvailable() >= needed; });
        }

        if (state.stop)
            return;

        if (! denoiseOn)
        {
            stream.read (out, first, n);
            juce::FloatVectorOperations::multiply (out, outputGain, n);
            return;
        }

        DenoiserState denoiser;
        denoiser.init (filterRate);
        denoiser.amount = (float) (denoise / 100.0);
        float block[blockFrames];

        for (auto j = juce::jmax ((juce::int64) 0, (first - denoiserWarmUp) / blockFrames * blockFrames); j < needed;
             j += blockFrames)
        {
            stream.read (block, j, blockFrames);
            denoiser.process (block);

            for (int i = 0; i < blockFrames; ++i)
            {
                const auto at = j + i - first;

                if (at >= 0 && at < n)
                    out[at] = block[i] * outputGain;
            }
        }
    };

    std::vector<std::thread> threads;

    if (declick != -1)
        for (auto& stream : streams)
            threads.emplace_back ([&state, s = stream.get()]
                                  { s->declick (state.stop, [&state] { state.wake (state.forDeclicked); }); });

    for (int w = 0; w < workers; ++w)
    {
        threads.emplace_back (
            [&]
            {
                for (;;)
                {
                    juce::int64 job;

                    {
                        std::unique_lock<std::mutex> l (state.lock);
                        state.forWorkers.wait (l,
                                               [&] {
                                                   return state.stop || state.nextJob >= totalJobs
                                                          || state.nextJob / numChannels < state.written + slots;
                                               });

                        if (state.stop || state.nextJob >= totalJobs)
                            return;

                        job = state.nextJob++;
                    }

                    const auto k = job / numChannels;
                    const auto c = (int) (job % numChannels);
                    filterChunk (k, c);

                    {
                        const std::lock_guard<std::mutex> l (state.lock);
                        state.done[(size_t) ((k % slots) * numChannels + c)] = 1;
                    }

                    state.forWriter.notify_one();
                }
            });
    }

    const auto finish = [&] (Result result)
    {
        state.stop = true;

        for (auto* waiting : { &state.forWorkers, &state.forDeclicked, &state.forWriter })
            state.wake (*waiting);

        for (auto& t : threads)
            t.join();

        return result;
    };

    std::vector<const float*> chunk ((size_t) numChannels);

    for (juce::int64 k = 0; k < numChunks; ++k)
    {
        if (progress.shouldStop())
            return finish (Result::cancelled);

        progress.setProgress ((double) (k * chunkFrames) / (double) numFrames);

        {
            std::unique_lock<std::mutex> l (state.lock);
            state.forWriter.wait (l,
                                  [&]
                                  {
                                      for (int c = 0; c < numChannels; ++c)
                                          if (state.done[(size_t) ((k % slots) * numChannels + c)] == 0)
                                              return false;

                                      return true;
                                  });
        }

        for (int c = 0; c < numChannels; ++c)
            chunk[(size_t) c] = slotOf (k, c);

        if (! writeChunk (chunk.data(), chunkLength (k)))
            return finish (Result::writeFailed);

        {
            const std::lock_guard<std::mutex> l (state.lock);

            for (int c = 0; c < numChannels; ++c)
                state.done[(size_t) ((k % slots) * numChannels + c)] = 0;

            state.written = k + 1;
        }

        // A chunk of every channel can be taken into the slot made free.
        for (int c = 0; c < numChannels; ++c)
            state.forWorkers.notify_one();
    }

    progress.setProgress (1.0);
    return finish (Result::completed);
}

bool FilterRun::writeChunk (const float* const* channels, int count)
{
    // Every sample leaves with 16-bit precision; a 32-bit writer stores floats, the others left-justified ints.
    const bool floatOutput = writer.isFloatingPoint();

    if (words == nullptr)
    {
        words.malloc ((size_t) numChannels * chunkFrames);
        wordPointers.calloc ((size_t) numChannels + 1);

        for (int c = 0; c < numChannels; ++c)
            wordPointers[c] = words + c * chunkFrames;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto* dest = words + c * chunkFrames;
        const auto* in = channels[c];

        for (int i = 0; i < count; ++i)
        {
            const int value = toInt16 (in[i]);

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

    return writer.write (wordPointers.get(), count);
}
