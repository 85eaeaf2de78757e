// Times our filter run (all three filters), the declicker alone and the denoiser alone against the tools a user
// would pick instead (ffmpeg adeclick, ffmpeg afftdn, sox noisered with a noise profile), and measures how far
// each denoiser lowers the noise of the side's tone-plus-noise part.
//   bench_processing_filters --generate SIDE.wav [SECONDS]   writes the test side (20 minutes unless given)
//   bench_processing_filters SIDE.wav              prints one line per job:
//       ROW <name> <our seconds> <their seconds> <real-time factor> <peak MB> <extra text>
// The side: 0-5 s white noise alone (sigma 0.01, the noise profile for sox), 5-65 s a 1 kHz tone of amplitude 0.3
// with that noise, then pink noise with tones and clicks to the end of 20 minutes.

#include "BenchJobs.h"
#include "processing/TrackFilters.h"
#include "processing/RealFft.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace
{
    // The generator, the analysis and the sox noise profile share these values. Changing one
    // changes the side, so a side written earlier has to be generated again.
    constexpr double rate = 44100.0;
    constexpr int sideSeconds = 20 * 60;
    constexpr double noiseOnlyEnd = 5.0, toneNoiseEnd = 65.0;
    constexpr double toneFrequency = 1000.0;

    //==============================================================================
    bool generateSide (const juce::File& file, int lengthSeconds)
    {
        const juce::int64 frames = (juce::int64) (lengthSeconds * rate);
        // An output stream on an existing file appends to it, so an old side has to go first.
        file.deleteFile();
        auto stream = file.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));

        if (writer == nullptr)
            return false;

        // The writer owns the stream from here on and deletes it. Until this point the unique_ptr
        // does, which covers the case where no writer could be made.
        stream.release();
        // The fixed seed makes repeated runs of this program produce the same noise and clicks, so
        // timings and noise figures can be compared between runs. Adding or reordering a random
        // draw below changes everything after it.
        std::mt19937 random (20261219);
        std::normal_distribution<float> white (0.0f, 1.0f);
        std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
        // Filter memory, one row per channel. It lives outside the chunk loop so that the pink
        // noise runs on smoothly across chunk borders.
        float pink[2][7] = {};
        constexpr int chunk = 65536;
        std::vector<int> left (chunk), right (chunk);
        const int* channels[] = { left.data(), right.data() };
        juce::int64 nextClick = (juce::int64) (toneNoiseEnd * rate);

        for (juce::int64 start = 0; start < frames; start += chunk)
        {
            // The last chunk is usually short: 20 minutes are 52,920,000 frames, which makes 807
            // full chunks and one of 32,448 frames.
            const int count = (int) std::min ((juce::int64) chunk, frames - start);

            for (int i = 0; i < count; ++i)
            {
                const auto t = start + i;
                const double seconds = (double) t / rate;
                float value[2];

                for (int c = 0; c < 2; ++c)
                {
                    if (seconds < toneNoiseEnd)
                    {
                        // The sine takes its phase from the absolute time and not from a running
                        // sum, so it has no jumps at chunk borders.
                        const float tone = seconds < noiseOnlyEnd
                                               ? 0.0f
                                               : 0.3f * (float) std::sin (2.0 * M_PI * toneFrequency * seconds);
                        value[c] = tone + 0.01f * white (random);
                        continue;
                    }

                    // Pink noise (Paul Kellet's filter) under two tones that move between channels.
                    const float w = white (random) * 0.05f;
                    auto* b = pink[c];
                    // Each b is a one-pole low-pass with its own decay; their sum approximates a
                    // spectrum falling by 3 dB per octave.
                    b[0] = 0.99886f * b[0] + w * 0.0555179f;
                    b[1] = 0.99332f * b[1] + w * 0.0750759f;
                    b[2] = 0.96900f * b[2] + w * 0.1538520f;
                    b[3] = 0.86650f * b[3] + w * 0.3104856f;
                    b[4] = 0.55000f * b[4] - w * 0.5329522f;
                    b[5] = -0.7616f * b[5] - w * 0.0168980f;
                    const float p = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362f) * 0.11f;
                    // Set after the sum has been taken, so b[6] contributes the white noise of the
                    // frame before. Moving it up would remove that one-frame delay.
                    b[6] = w * 0.115926f;
                    // The c * M_PI term puts the channels in opposite phase over a 30 s cycle. At
                    // 67.5 s pan is 1 on the left and 0 on the right, so the left has only the 440
                    // Hz tone at 0.2 and the right only the 1234.5 Hz tone at 0.1.
                    const double pan = 0.5 + 0.5 * std::sin (2.0 * M_PI * seconds / 30.0 + c * M_PI);
                    value[c] = p
                               + (float) (0.2 * pan * std::sin (2.0 * M_PI * 440.0 * seconds)
                                          + 0.1 * (1.0 - pan) * std::sin (2.0 * M_PI * 1234.5 * seconds));
                }

                // An equality test is enough because t goes up by one frame at a time and the next
                // click is always at least 0.1 s ahead. The gaps are 0.1 to 0.6 s, about 4410 to
                // 26460 frames.
                if (t == nextClick)
                {
                    // Either sign, with a height of 0.2 to 0.8. The right channel gets 0.7 of it,
                    // so a click hits both channels at the same frame with different strength.
                    const float click = (uniform (random) < 0.5f ? -1.0f : 1.0f) * (0.2f + 0.6f * uniform (random));
                    value[0] += click;
                    value[1] += click * 0.7f;
                    nextClick += (juce::int64) (rate * (0.1 + 0.5 * uniform (random)));
                }

                // The writer takes 32-bit samples with the value in the top bits, whatever the
                // file's depth. A 16-bit value of 16384 therefore becomes 1,073,741,824.
                left[(size_t) i] = FilterRun::toInt16 (value[0]) * 65536;
                right[(size_t) i] = FilterRun::toInt16 (value[1]) * 65536;
            }

            if (! writer->write (channels, count))
                return false;
        }

        return true;
    }

    //==============================================================================
    using bench_jobs::Run;
    using bench_jobs::runOurs;
    using bench_jobs::runTheirs;

    // Joins two commands run one after the other: the times add up, while the peak is the larger
    // of the two because they are never in memory together. Both have to succeed.
    Run add (const Run& a, const Run& b)
    {
        return { a.seconds + b.seconds, std::max (a.peakMB, b.peakMB), a.ok && b.ok };
    }

    //==============================================================================
    /** How the noise of the tone-plus-noise part compares with the tone, in dB: the power more than 100 Hz away
        from the tone over the power of the tone's bins, averaged over Hann-windowed frames of the left channel
        (10 s to 60 s). Sidebands a denoiser puts close to the tone are left out. */
    double noiseToToneDb (const juce::File& file)
    {
        auto stream = file.createInputStream();

        if (stream == nullptr)
            return 0.0;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

        if (reader == nullptr)
            return 0.0;

        constexpr int n = 8192;
        RealFft fft (n);
        juce::AudioBuffer<float> buffer (1, n);
        std::vector<float> frame ((size_t) n), spectrum ((size_t) n);
        // With 8192 points a bin is 5.38 Hz wide, so the 1 kHz tone falls at 185.8 and rounds to
        // bin 186, and 100 Hz rounds to 19 bins.
        const int toneBin = (int) std::lround (toneFrequency * n / rate);
        const int guardBins = (int) std::lround (100.0 * n / rate);
        double tonePower = 0.0, noisePower = 0.0;

        // Steps through whole frames without overlap, 269 of them in the 50 s. The 5 s left out at
        // either end keep the analysis clear of the changes at 5 s and 65 s.
        for (auto start = (juce::int64) (10.0 * rate); start + n <= (juce::int64) (60.0 * rate); start += n)
        {
            reader->read (&buffer, 0, n, start, true, false);

            for (int i = 0; i < n; ++i)
                frame[(size_t) i] = buffer.getSample (0, i) * (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * i / n));

            fft.forward (spectrum.data(), frame.data());

            // Above 20 Hz: the DC bins carry neither tone nor hiss.
            for (int k = (int) (20.0 * n / rate); k < n / 2; ++k)
            {
                // The transform's output is read as real parts in the first half and imaginary
                // parts in the second, so bin k is made up of elements k and n / 2 + k.
                const double p = (double) spectrum[(size_t) k] * spectrum[(size_t) k]
                                 + (double) spectrum[(size_t) (n / 2 + k)] * spectrum[(size_t) (n / 2 + k)];
                // Bins 182 to 190 count as tone, which takes in the spread of the Hann window.
                // Bins up to 166 and from 206 on count as noise, and those in between count as
                // neither.
                const int distance = std::abs (k - toneBin);

                if (distance <= 4)
                    tonePower += p;
                else if (distance > guardBins)
                    noisePower += p;
            }
        }

        // A ratio of powers, so a plain change of volume cancels out: noise at a thousandth of the
        // tone's power gives -30 dB at either level. Without tone power the result is 0, as for a
        // file that cannot be read.
        return tonePower > 0.0 ? 10.0 * std::log10 (noisePower / tonePower) : 0.0;
    }

    juce::String quoted (const juce::File& f)
    {
        return f.getFullPathName().quoted ('\'');
    }

    // A failed run prints -1 for its time, and a failure of ours also gives a real-time factor of
    // 0. A 1200 s side done in 10 s gives 120.0.
    void printRow (const char* name, const Run& ours, const Run& theirs, double audioSeconds, const juce::String& extra)
    {
        std::printf ("ROW %s %.3f %.3f %.1f %.1f %s\n", name, ours.ok ? ours.seconds : -1.0,
                     theirs.ok ? theirs.seconds : -1.0, ours.ok ? audioSeconds / ours.seconds : 0.0, ours.peakMB,
                     extra.toRawUTF8());
        std::fflush (stdout);
    }
}

int main (int argc, char** argv)
{
    if (argc >= 3 && juce::String (argv[1]) == "--generate")
        return generateSide (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]),
                             argc > 3 ? juce::jmax (70, juce::String (argv[3]).getIntValue()) : sideSeconds)
                   ? 0
                   : 1;

    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s SIDE.wav | --generate SIDE.wav\n", argv[0]);
        return 2;
    }

    const auto side = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (side.createInputStream().release(), true));

    if (reader == nullptr)
    {
        std::fprintf (stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    const auto frames = reader->lengthInSamples;
    const auto bufferMB = (double) frames * reader->numChannels * sizeof (float) / (1024.0 * 1024.0);
    const auto audioSeconds = (double) frames / reader->sampleRate;
    reader.reset();

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("sulcora-bench-filters", "", false);
    scratch.createDirectory();
    const auto f = [&] (const char* name) { return scratch.getChildFile (name); };
    const auto ours = [&] (const juce::File& out, int denoise, int declick, bool normalize)
    {
        return runOurs (
            [=]
            {
                TrackFilters filters;
                return filters.applyFiltersWithoutWindow (side, out, denoise, declick, normalize);
            });
    };
    const auto ffmpeg = [&] (const juce::String& filter, const juce::File& out)
    {
        return runTheirs ("ffmpeg -nostdin -y -threads 1 -filter_threads 1 -i " + quoted (side) + " -af " + filter
                          + " -c:a pcm_s16le " + quoted (out));
    };
    const auto inputNoise = noiseToToneDb (side);
    const auto residual = [&] (const juce::File& out) { return juce::String (noiseToToneDb (out) - inputNoise, 1); };
    int failures = 0;
    const auto check = [&] (const Run& run)
    {
        failures += run.ok ? 0 : 1;
        return run;
    };

    {
        const auto run = check (ours (f ("all.wav"), 20, 50, true));
        const auto them = check (ffmpeg ("adeclick,afftdn=nf=-40", f ("ffmpeg-all.wav")));
        printRow ("filter-run", run, them, audioSeconds,
                  "buffer " + juce::String (bufferMB, 1) + " MB, peak/buffer " + juce::String (run.peakMB / bufferMB, 2)
                      + ", theirs: ffmpeg adeclick,afftdn (peak " + juce::String (them.peakMB, 1) + " MB)");
    }

    {
        const auto run = check (ours (f ("declick.wav"), -1, 50, false));
        const auto them = check (ffmpeg ("adeclick", f ("adeclick.wav")));
        printRow ("declicker", run, them, audioSeconds,
                  "theirs: ffmpeg adeclick (peak " + juce::String (them.peakMB, 1) + " MB)");
    }

    {
        const auto run = check (ours (f ("denoise.wav"), 20, -1, false));
        const auto them = check (ffmpeg ("afftdn=nf=-40", f ("afftdn.wav")));
        printRow ("denoiser", run, them, audioSeconds,
                  "noise vs tone: ours " + residual (f ("denoise.wav")) + " dB, afftdn " + residual (f ("afftdn.wav"))
                      + " dB; theirs: ffmpeg afftdn=nf=-40 (peak " + juce::String (them.peakMB, 1) + " MB)");

        const auto profile = f ("noise.prof");
        const auto noiseProfile = runTheirs ("sox " + quoted (side) + " -n trim 0 " + juce::String (noiseOnlyEnd)
                                             + " noiseprof " + quoted (profile));
        const auto sox = check (add (noiseProfile, runTheirs ("sox " + quoted (side) + " " + quoted (f ("noisered.wav"))
                                                              + " noisered " + quoted (profile) + " 0.21")));
        printRow ("denoiser-vs-sox", run, sox, audioSeconds,
                  "noise vs tone: ours " + residual (f ("denoise.wav")) + " dB, sox " + residual (f ("noisered.wav"))
                      + " dB; theirs: sox noiseprof + noisered 0.21 (peak " + juce::String (sox.peakMB, 1) + " MB)");
    }

    scratch.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
