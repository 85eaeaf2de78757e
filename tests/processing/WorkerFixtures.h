#pragma once

#include "support/TestSupport.h"
#include "processing/RealFft.h"
#include "processing/TrackFileOpsAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

/** Integer-exact audio fixtures for the track workers: files written and read back as the integers on disk, so
    that comparisons are bit for bit. A width of 16 or 24 bits stores integers of that width; a width of 32 stores
    floats, each the integer / 2^23 (exact), and reads them back as those integers. */
namespace worker_fixtures
{
    /** One channel per inner vector, integer samples of the file's width. */
    using Frames = std::vector<std::vector<int>>;

    /** The scale of an integer sample of a width: 2^(width - 1), or 2^23 for floats. */
    inline double fullScaleOf (int bits)
    {
        return bits == 32 ? 8388608.0 : (double) (1 << (bits - 1));
    }

    inline bool writeInts (const juce::File& file, const Frames& channels, double rate, int bits = 16)
    {
        file.deleteFile();
        auto out = file.createOutputStream();

        if (out == nullptr)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (out.get(), rate, (unsigned int) channels.size(), bits, {}, 0));

        if (writer == nullptr)
            return false;

        out.release();
        std::vector<std::vector<int>> words (channels);
        std::vector<const int*> pointers;

        for (auto& c : words)
        {
            for (auto& v : c)
            {
                if (bits == 32)
                {
                    const auto f = (float) (v / fullScaleOf (32));
                    std::memcpy (&v, &f, sizeof (float));
                }
                else
                {
                    v *= 1 << (32 - bits);
                }
            }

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
        bool isFloat = false;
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
        result.isFloat = reader->usesFloatingPointData;
        result.channels.assign (reader->numChannels, std::vector<int> ((size_t) n));
        std::vector<int*> pointers;

        for (auto& c : result.channels)
            pointers.push_back (c.data());

        pointers.push_back (nullptr);
        reader->read (pointers.data(), (int) reader->numChannels, 0, n, false);

        for (auto& c : result.channels)
        {
            for (auto& v : c)
            {
                if (result.isFloat)
                {
                    float f;
                    std::memcpy (&f, &v, sizeof (float));
                    v = (int) std::lround (f * fullScaleOf (32));
                }
                else
                {
                    v >>= 32 - result.bits;
                }
            }
        }

        return result;
    }

    /** Stereo frames whose every sample lies above half of full scale (positive on the left, negative on the
        right) and whose frames are all different, so a lost, doubled or shifted frame or a value off by one step
        shows. Wider than 16 bits, the low 8 bits vary too, so a sample cut to 16 bits shows. */
    inline Frames uniqueFrames (int numFrames, int offset = 0, int bits = 16)
    {
        Frames frames (2, std::vector<int> ((size_t) numFrames));

        for (int i = 0; i < numFrames; ++i)
        {
            const auto k = i + offset;
            frames[0][(size_t) i] = 16385 + k % 16382;
            frames[1][(size_t) i] = -16385 - (k / 16382 + 7 * k) % 16383;

            if (bits > 16)
                for (auto& c : frames)
                    c[(size_t) i] = c[(size_t) i] * 256 + (k * 37 + (&c == &frames[0] ? 11 : 101)) % 256;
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

    /** A sine of the given frequency at a width, on as many channels as asked. */
    inline Frames sineFrames (int numChannels, int numFrames, double frequency, double rate, double amplitude = 0.5,
                              int bits = 16)
    {
        Frames frames ((size_t) numChannels, std::vector<int> ((size_t) numFrames));
        const auto scale = (fullScaleOf (bits) - 1.0) * amplitude;

        for (int i = 0; i < numFrames; ++i)
        {
            const auto v =
                (int) std::lrint (scale * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
            for (auto& c : frames)
                c[(size_t) i] = v;
        }

        return frames;
    }

    /** A tone's frequency and its strongest spurious component, in dB below the tone: from a Blackman-Harris
        windowed spectrum of 65536 samples from `from`, the peak interpolated, the spurs being every bin above
        20 Hz more than 16 bins from the peak. */
    struct ToneSpectrum
    {
        double frequency = 0.0, spurDb = 0.0;
    };

    inline ToneSpectrum toneSpectrum (const std::vector<int>& samples, int from, double rate)
    {
        constexpr int n = 65536;
        RealFft fft (n);
        std::vector<float> frame ((size_t) n), spectrum ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            const double x = juce::MathConstants<double>::twoPi * i / n;
            const double w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
            frame[(size_t) i] = (float) (samples[(size_t) (from + i)] * w);
        }

        fft.forward (spectrum.data(), frame.data());
        std::vector<double> power ((size_t) n / 2, 0.0);

        for (int k = 1; k < n / 2; ++k)
            power[(size_t) k] = (double) spectrum[(size_t) k] * spectrum[(size_t) k]
                                + (double) spectrum[(size_t) (n / 2 + k)] * spectrum[(size_t) (n / 2 + k)];

        const auto peak = (int) (std::max_element (power.begin() + 1, power.end() - 1) - power.begin());
        double spur = 0.0;

        for (int k = (int) (20.0 * n / rate) + 1; k < n / 2; ++k)
            if (std::abs (k - peak) > 16)
                spur = std::max (spur, power[(size_t) k]);

        const auto a = std::log (power[(size_t) peak - 1]), b = std::log (power[(size_t) peak]),
                   c = std::log (power[(size_t) peak + 1]);
        ToneSpectrum result;
        result.frequency = (peak + 0.5 * (a - c) / (a - 2.0 * b + c)) * rate / n;
        result.spurDb = 10.0 * std::log10 (power[(size_t) peak] / std::max (spur, 1.0e-30));
        return result;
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
