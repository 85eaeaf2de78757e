#include "capture/RecordingWriter.h"

#include <cmath>

RecordingWriter* RecordingWriter::instance = nullptr;

RecordingWriter::RecordingWriter (const juce::String& folder, int track, int rate)
    : trackNumber (track >= 1 ? track : 1), dir (folder), sampleRate (rate)
{
}

RecordingWriter::~RecordingWriter()
{
    writer.reset();

    if (instance == this)
        instance = nullptr;
}

RecordingWriter* RecordingWriter::getInstance (const juce::String& folder, int track, int rate)
{
    if (instance == nullptr)
    {
        if (rate != 0)
            instance = new RecordingWriter (folder, track, rate);

        return instance;
    }

    if (folder.isEmpty() || folder == instance->dir)
        return instance;

    delete instance;
    instance = new RecordingWriter (folder, track, rate);
    return instance;
}

void RecordingWriter::deleteInstance()
{
    delete instance;
}

juce::String RecordingWriter::trackFileName (const juce::String& folder, int number, bool fallback)
{
    return folder + juce::File::getSeparatorString() + "Track" + (fallback ? "0" : "") + juce::String (number) + ".wav";
}

void RecordingWriter::reserve (int maxBlockSize)
{
    if (maxBlockSize > convertedCapacity)
    {
        converted.allocate ((size_t) maxBlockSize * 2, false);
        convertedCapacity = maxBlockSize;
    }
}

bool RecordingWriter::openCurrentFile()
{
    for (const bool fallback : { false, true })
    {
        fileName = trackFileName (dir, trackNumber, fallback);
        const juce::File file (fileName);

        if (file.exists())
            file.deleteFile();

        auto out = file.createOutputStream (32768);

        if (out == nullptr)
            continue;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (
            wav.createWriterFor (out.get(), (double) sampleRate, (unsigned int) numChannels, 16, {}, 0));
        if (w == nullptr)
            continue;

        out.release(); // the writer owns the stream now
        writer = std::move (w);
        samplesWritten = 0;
        return true;
    }

    return false;
}

bool RecordingWriter::write (const float* left, const float* right, int n)
{
    if (left == nullptr || right == nullptr)
        return false;

    if (n <= 0)
        return true;

    reserve (n);
    int* l = converted.get();
    int* r = l + convertedCapacity;

    // 16-bit values rounded to the nearest step, in the upper half of a 32-bit integer as the writers take them.
    auto convert = [] (float x)
    {
        const float scaled = juce::jlimit (-32767.0f, 32767.0f, x * 32767.0f);
        return (int) std::lround (scaled) * 65536;
    };

    for (int i = 0; i < n; ++i)
    {
        l[i] = convert (left[i]);
        r[i] = convert (right[i]);
    }

    if (writer == nullptr || writerTrackNumber != trackNumber)
    {
        writer.reset();
        writerTrackNumber = trackNumber;

        if (! openCurrentFile())
            return false;
    }

    const int* channels[] = { l, r, nullptr };

    if (! writer->write (channels, n))
        return false;

    samplesWritten += n;
    return true;
}

void RecordingWriter::closeFile()
{
    writer.reset();
}
