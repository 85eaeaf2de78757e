#pragma once

#include "support/TestSupport.h"
#include "processing/TrackFileOpsAudio.h"

#include <vector>

/** Integer-exact audio fixtures for the track workers: 16-bit files written and read back as the integers on
    disk, so that comparisons are bit for bit. */
namespace worker_fixtures
{
    /** One channel per inner vector, 16-bit values. */
    using Frames = std::vector<std::vector<int>>;

    inline bool writeInts (const juce::File& file, const Frames& channels, double rate)
    {
        file.deleteFile();
        auto out = file.createOutputStream();

        if (out == nullptr)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (out.get(), rate, (unsigned int) channels.size(), 16, {}, 0));

        if (writer == nullptr)
            return false;

        out.release();
        std::vector<std::vector<int>> shifted (channels);
        std::vector<const int*> pointers;

        for (auto& c : shifted)
        {
            for (auto& v : c)
                v *= 65536;

            pointers.push_back (c.data());
        }

        pointers.push_back (nullptr);
        return writer->write (pointers.data(), (int) channels[0].size());
    }

    struct Decoded
    {
        Frames channels;
        double rate = 0.0;
        int bits = 0;
        int length() const { return channels.empty() ? -1 : (int) channels[0].size(); }
    };

    inline Decoded readInts (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        Decoded result;

        if (reader == nullptr)
            return result;

        const auto n = (int) reader->lengthInSamples;
        result.rate = reader->sampleRate;
        result.bits = (int) reader->bitsPerSample;
        result.channels.assign (reader->numChannels, std::vector<int> ((size_t) n));
        std::vector<int*> pointers;

        for (auto& c : result.channels)
            pointers.push_back (c.data());

        pointers.push_back (nullptr);
        reader->read (pointers.data(), (int) reader->numChannels, 0, n, false);

        for (auto& c : result.channels)
            for (auto& v : c)
                v >>= 16;

        return result;
    }

    /** Stereo frames whose every sample lies above half of full scale (positive on the left, negative on the
        right) and whose frames are all different, so a lost, doubled or shifted frame or a value off by one step
        shows. */
    inline Frames uniqueFrames (int numFrames, int offset = 0)
    {
        Frames frames (2, std::vector<int> ((size_t) numFrames));

        for (int i = 0; i < numFrames; ++i)
        {
            const auto k = i + offset;
            frames[0][(size_t) i] = 16385 + k % 16382;
            frames[1][(size_t) i] = -16385 - (k / 16382 + 7 * k) % 16383;
        }

        return frames;
    }

    inline Frames slice (const Frames& f, int start, int count)
    {
        Frames result;

        for (auto& c : f)
            result.emplace_back (c.begin() + start, c.begin() + start + count);

        return result;
    }

    inline Frames join (const Frames& a, const Frames& b)
    {
        Frames result (a);

        for (size_t c = 0; c < result.size(); ++c)
            result[c].insert (result[c].end(), b[c].begin(), b[c].end());

        return result;
    }

    /** A 16-bit sine of the given frequency, on as many channels as asked. */
    inline Frames sineFrames (int numChannels, int numFrames, double frequency, double rate, double amplitude = 0.5)
    {
        Frames frames ((size_t) numChannels, std::vector<int> ((size_t) numFrames));

        for (int i = 0; i < numFrames; ++i)
        {
            const auto v = (int) std::lrint (32767.0 * amplitude
                                             * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
            for (auto& c : frames)
                c[(size_t) i] = v;
        }

        return frames;
    }

    /** Frequency of a tone from its rising zero crossings between two sample indices (linear interpolation of
        each crossing). */
    inline double measureFrequency (const std::vector<int>& s, int from, int to, double rate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (int i = from + 1; i < to; ++i)
        {
            if (s[(size_t) i - 1] < 0 && s[(size_t) i] >= 0)
            {
                const auto t = (i - 1) + (double) -s[(size_t) i - 1] / (double) (s[(size_t) i] - s[(size_t) i - 1]);

                if (first < 0.0)
                    first = t;
                else
                    ++crossings;

                last = t;
            }
        }

        return crossings > 0 ? crossings * rate / (last - first) : 0.0;
    }

    /** A sink for runs whose reports nobody looks at. */
    inline WorkProgress& noProgress()
    {
        static WorkProgress silent;
        return silent;
    }

    /** A sink that asks to stop at the given call of its stop test (1 = before the first block); 0 never. */
    struct StopAfter : public WorkProgress
    {
        explicit StopAfter (int call) : stopAt (call) {}

        bool shouldStop() override { return stopAt > 0 && ++calls >= stopAt; }
        void setProgress (double p) override { progress.push_back (p); }
        void setStatus (const juce::String& t) override { statuses.add (t); }

        int stopAt = 0, calls = 0;
        std::vector<double> progress;
        juce::StringArray statuses;
    };
}
