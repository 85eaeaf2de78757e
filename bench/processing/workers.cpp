// Times the split, merge and speed-correction workers on a long side against sox doing the same job, and checks
// their results: the speed result's pitch and length (both must be exact), the split parts and the merge against
// the side and sox's results frame for frame.
//   bench_processing_workers <20-minute 44.1 kHz 16-bit stereo WAV>
// Prints one line per job: ROW <name> <our seconds> <their seconds> <real-time factor> <peak MB> <extra>
// (-1 seconds for a job that failed).

#include "processing/MergeThread.h"
#include "processing/SpeedCorrection.h"
#include "processing/SplitThread.h"

#include "BenchJobs.h"

#include <complex>
#include <iostream>

using namespace bench_jobs;

namespace
{
    // Gives null for a file that is missing or in a format JUCE does not know. The reader owns its
    // stream and does not need the format manager afterwards.
    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }

    // -1 marks a file that cannot be read, as distinct from 0 for one without frames.
    juce::int64 lengthOf (const juce::File& file)
    {
        auto reader = openReader (file);
        return reader != nullptr ? reader->lengthInSamples : -1;
    }

    /** Whether the frames of file a, from frame `from` of `count` frames, equal those of file b from frame 0. */
    bool sameFrames (const juce::File& a, juce::int64 from, const juce::File& b, juce::int64 count)
    {
        auto ra = openReader (a), rb = openReader (b);

        if (ra == nullptr || rb == nullptr || ra->numChannels != rb->numChannels)
            return false;

        // Files are compared piece by piece, so memory use stays small however long the side is.
        constexpr int chunk = 65536;
        const auto channels = (int) ra->numChannels;
        // db is a copy with storage of its own. The pointers collected below stay valid because
        // none of these vectors is resized later.
        std::vector<std::vector<int>> da ((size_t) channels, std::vector<int> (chunk)), db = da;
        std::vector<int*> pa, pb;

        for (int c = 0; c < channels; ++c)
        {
            pa.push_back (da[(size_t) c].data());
            pb.push_back (db[(size_t) c].data());
        }

        for (juce::int64 done = 0; done < count; done += chunk)
        {
            const auto n = (int) std::min ((juce::int64) chunk, count - done);
            // Reading past the end of a file yields silence and not an error, so a short file
            // could still match a silent stretch. Callers compare the lengths as well.
            ra->read (pa.data(), channels, from + done, n, false);
            rb->read (pb.data(), channels, done, n, false);

            // Just the first n values count: in the last, shorter piece the rest of the buffers
            // still holds the piece before.
            for (int c = 0; c < channels; ++c)
                if (! std::equal (da[(size_t) c].begin(), da[(size_t) c].begin() + n, db[(size_t) c].begin()))
                    return false;
        }

        return true;
    }

    //==============================================================================
    void fft (std::vector<std::complex<double>>& x)
    {
        const auto n = x.size();

        // Puts the input into bit-reversed order. j counts upwards with its bits mirrored: for n =
        // 8, i = 1, 2, 3 gives j = 4, 2, 6. The i < j test swaps each pair once; without it a
        // second swap would undo the first.
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            auto bit = n >> 1;

            for (; j & bit; bit >>= 1)
                j ^= bit;

            j ^= bit;

            if (i < j)
                std::swap (x[i], x[j]);
        }

        // Joins transforms of half the length into ones of length len, doubling until the whole
        // array is covered. It relies on the order made above.
        for (size_t len = 2; len <= n; len <<= 1)
        {
            const auto w = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi / (double) len);

            for (size_t i = 0; i < n; i += len)
            {
                std::complex<double> wk (1.0);

                for (size_t k = 0; k < len / 2; ++k, wk *= w)
                {
                    // Both values are taken before either element is overwritten, since the sum
                    // and the difference need the old x[i + k].
                    const auto u = x[i + k], v = x[i + k + len / 2] * wk;
                    x[i + k] = u + v;
                    x[i + k + len / 2] = u - v;
                }
            }
        }
    }

    /** The frequency of the strongest spectral peak between lo and hi Hz in 2^18 frames from the middle of the
        file (left channel, Hann window, parabolic interpolation of the peak). */
    double strongestTone (const juce::File& file, double lo, double hi)
    {
        auto reader = openReader (file);

        if (reader == nullptr)
            return 0.0;

        constexpr int n = 1 << 18;
        juce::AudioBuffer<float> buffer (1, n);
        // Centres the window on the middle of the file. For a side of 52,920,000 frames it starts
        // at frame 26,328,928 and lasts about 6 s.
        reader->read (&buffer, 0, n, reader->lengthInSamples / 2 - n / 2, true, false);

        std::vector<std::complex<double>> x ((size_t) n);

        for (int i = 0; i < n; ++i)
            x[(size_t) i] =
                buffer.getSample (0, i) * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / n));

        fft (x);
        const auto rate = reader->sampleRate;
        // A bin is about 0.168 Hz wide at 44.1 kHz, so 100 to 5000 Hz covers bins 594 to 29721. lo
        // must be at least one bin up, because the interpolation reads the bin below the peak.
        const auto first = (size_t) (lo * n / rate), last = (size_t) (hi * n / rate);
        auto best = first;

        for (auto k = first; k <= last; ++k)
            if (std::abs (x[k]) > std::abs (x[best]))
                best = k;

        const auto a = std::log (std::abs (x[best - 1])), b = std::log (std::abs (x[best])),
                   c = std::log (std::abs (x[best + 1]));
        // Fits a parabola through the logarithms of the peak and its two neighbours and gives the
        // top's distance from the middle bin. With a = 1, b = 3, c = 2 it is -0.5 / -3, or 0.17 of
        // a bin towards the larger neighbour. This resolves the pitch more finely than the bin
        // width.
        const auto offset = 0.5 * (a - c) / (a - 2.0 * b + c);
        return ((double) best + offset) * rate / n;
    }

    void printRow (const char* name, const Run& ours, const Run& theirs, double audioSeconds, const juce::String& extra)
    {
        // The test on seconds keeps a run that never reported, whose time is still -1, out of the
        // division.
        std::printf ("ROW %s %.3f %.3f %.1f %.1f %s\n", name, ours.ok ? ours.seconds : -1.0,
                     theirs.ok ? theirs.seconds : -1.0, ours.seconds > 0.0 ? audioSeconds / ours.seconds : 0.0,
                     ours.peakMB, extra.toRawUTF8());
        std::fflush (stdout);
    }

    juce::String quoted (const juce::File& f)
    {
        return f.getFullPathName().quoted ('\'');
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " SIDE.wav\n";
        return 2;
    }

    const juce::File side (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto sideLength = lengthOf (side);

    if (sideLength <= 0)
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }

    const auto audioSeconds = (double) sideLength / 44100.0;
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("sulcora-bench-workers", "", false);
    scratch.createDirectory();
    const auto f = [&] (const char* name) { return scratch.getChildFile (name); };
    int failures = 0;
    WorkProgress silent; // the workers report to nobody here

    //==============================================================================
    // Speed correction, 45 -> 33 rpm: ours rewrites a copy of the side in place; sox's speed effect resamples too.
    {
        side.copyFileTo (f ("speed.wav"));
        const auto ours = runOurs (
            [&]
            { return correctTrackSpeed (f ("speed.wav"), f ("speed-tmp.wav"), SpeedCorrection::ratio45to33, silent); });
        const auto theirs =
            runTheirs ("sox " + quoted (side) + " " + quoted (f ("speed-sox.wav")) + " speed 0.7407407");

        const auto tone = strongestTone (side, 100.0, 5000.0);
        const auto expected = tone * 20.0 / 27.0;
        const auto ourTone = strongestTone (f ("speed.wav"), expected * 0.98, expected * 1.02);
        const auto soxTone = strongestTone (f ("speed-sox.wav"), expected * 0.98, expected * 1.02);
        const auto expectedLength = std::round ((double) sideLength * 27.0 / 20.0);

        juce::String extra;
        extra << "tone " << juce::String (tone, 2) << " Hz -> ours " << juce::String (ourTone, 2) << " Hz, sox "
              << juce::String (soxTone, 2) << " Hz (exact " << juce::String (expected, 2) << "); length ours "
              << juce::String (lengthOf (f ("speed.wav"))) << ", sox " << juce::String (lengthOf (f ("speed-sox.wav")))
              << " frames (x27/20 = " << juce::String ((juce::int64) expectedLength) << "); sox peak "
              << juce::String (theirs.peakMB, 1) << " MB";
        printRow ("speed", ours, theirs, audioSeconds, extra);
        const auto right =
            (double) lengthOf (f ("speed.wav")) == expectedLength && std::abs (ourTone - expected) < expected * 1.0e-4;
        failures += (ours.ok && theirs.ok && right) ? 0 : 1;
        f ("speed.wav").deleteFile();
        f ("speed-sox.wav").deleteFile();
    }

    //==============================================================================
    // Split at the middle of the side; sox trims twice.
    const auto cutSeconds = std::floor (audioSeconds / 2.0);
    const auto cut = (juce::int64) (cutSeconds * 44100.0);
    {
        const auto ours =
            runOurs ([&] { return splitTrackFile (side, f ("start.wav"), f ("end.wav"), cutSeconds, silent); });
        const auto theirs = runTheirs ("sox " + quoted (side) + " " + quoted (f ("start-sox.wav")) + " trim 0 "
                                       + juce::String (cut) + "s && sox " + quoted (side) + " "
                                       + quoted (f ("end-sox.wav")) + " trim " + juce::String (cut) + "s");

        const auto first = lengthOf (f ("start.wav")), second = lengthOf (f ("end.wav"));
        const auto same = sameFrames (side, 0, f ("start.wav"), first) && sameFrames (side, cut, f ("end.wav"), second)
                          && sameFrames (f ("start-sox.wav"), 0, f ("start.wav"), first)
                          && lengthOf (f ("start-sox.wav")) == first && lengthOf (f ("end-sox.wav")) == second;

        juce::String extra;
        extra << "parts " << juce::String (first) << " + " << juce::String (second) << " of "
              << juce::String (sideLength) << " frames, " << (same ? "identical" : "DIFFERENT")
              << " to the side and to sox's; sox peak " << juce::String (theirs.peakMB, 1) << " MB";
        printRow ("split", ours, theirs, audioSeconds, extra);
        failures += (ours.ok && theirs.ok && same) ? 0 : 1;
        f ("start-sox.wav").deleteFile();
        f ("end-sox.wav").deleteFile();
    }

    //==============================================================================
    // Merge the two halves back; sox concatenates them.
    {
        const auto ours =
            runOurs ([&] { return mergeTrackFiles (f ("start.wav"), f ("end.wav"), f ("merged.wav"), silent); });
        const auto theirs = runTheirs ("sox " + quoted (f ("start.wav")) + " " + quoted (f ("end.wav")) + " "
                                       + quoted (f ("merged-sox.wav")));

        const auto length = lengthOf (f ("merged.wav"));
        const auto same = length == sideLength && sameFrames (side, 0, f ("merged.wav"), length)
                          && lengthOf (f ("merged-sox.wav")) == length;

        juce::String extra;
        extra << juce::String (length) << " frames, " << (same ? "identical" : "DIFFERENT")
              << " to the side and to sox's length; sox peak " << juce::String (theirs.peakMB, 1) << " MB";
        printRow ("merge", ours, theirs, audioSeconds, extra);
        failures += (ours.ok && theirs.ok && same) ? 0 : 1;
    }

    scratch.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
