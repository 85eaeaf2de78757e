#pragma once

#include <JuceHeader.h>

#include "base/CheckedAudioInput.h"
#include "base/VerifiedOutput.h"
#include "base/WorkProgress.h"

//==============================================================================
/** Frames the track workers read, convert and write at a time; the stop request is looked at once per block. */
constexpr int trackBlockFrames = 16384;

/** How a track's samples are stored: rate, channels and a sample width of 16 or 24 bits, or 32-bit float. */
struct TrackSampleFormat
{
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 16;
    bool isFloat = false;

    /** The format that holds every sample of a source as it is: 16 bits for sources of up to 16, 24 for wider
        integer sources, 32-bit float for floating-point ones. */
    static TrackSampleFormat holding (const juce::AudioFormatReader& source);
    /** This format's rate with the larger channel count and the wider sample width of the two. */
    TrackSampleFormat widenedFor (const TrackSampleFormat& other) const;

    bool operator== (const TrackSampleFormat& other) const;
};

//==============================================================================
/** Reads a track file (WAV, AIFF, FLAC or Ogg Vorbis) frame by frame, as it is: at its own rate, channel by
    channel, as the 32-bit words JUCE's readers give (the sample in the upper bits of an integer, or the bits of a
    float for floating-point sources). */
class TrackFrameSource
{
public:
    explicit TrackFrameSource (const juce::File& file);

    bool isOpen() const noexcept { return input.getReader() != nullptr; }
    /** The format that holds the source as it is (0 Hz when it could not be opened). */
    const TrackSampleFormat& getFormat() const noexcept { return format; }
    juce::int64 getLengthInFrames() const noexcept { return length; }
    /** True when the words read are float bits. */
    bool givesFloats() const noexcept { return floatData; }
    /** The width of the integers in the words read: the source's own sample width. */
    int getWordBits() const noexcept { return wordBits; }

    /** Reads the next numFrames frames into numChannels arrays of words. A mono source fills every channel, a
        channel the source lacks is silent, and frames past the end are silence. False when a read of the source
        failed or came up short (the source shrank, or holds less than its header says). */
    bool read (int* const* channels, int numChannels, int numFrames);
    /** The same frames as floats, full scale 1.0. */
    bool readFloats (float* const* channels, int numChannels, int numFrames);

    /** True once a read of the source failed or came up short. */
    bool readFailed() const { return isOpen() && input.readFailed(); }

private:
    juce::AudioFormatManager formatManager;
    CheckedAudioInput input;
    TrackSampleFormat format;
    juce::int64 length = 0, position = 0;
    bool floatData = false;
    int wordBits = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackFrameSource)
};

//==============================================================================
/** Writes a WAV file in a TrackSampleFormat. Integer words are rounded to the file's width; floats are scaled by
    2^(bits - 1), rounded and clipped, so that the samples a reader gives back are written back bit for bit. */
class TrackWavWriter
{
public:
    TrackWavWriter() = default;
    /** Deletes the file when it is still open (an unfinished run). */
    ~TrackWavWriter();

    /** Creates the file, replacing any existing one; false when it cannot be written. */
    bool open (const juce::File& file, const TrackSampleFormat& format);
    /** Appends numFrames frames, one array of words per channel of the file, as the source read them. */
    bool write (const int* const* channels, int numFrames, const TrackFrameSource& from);
    /** Appends numFrames frames of floats, one array per channel of the file. */
    bool writeFloats (const float* const* channels, int numFrames);
    /** Completes the header and closes the file; false (and the file deleted) when anything could not be
        written. */
    bool finish();
    /** Closes and deletes an unfinished file. */
    void discard();

    bool isOpen() const noexcept { return writer != nullptr; }
    const TrackSampleFormat& getFormat() const noexcept { return format; }

private:
    /** Large writes: a copy is as fast as the disk lets it be. */
    static constexpr size_t outputBufferBytes = 1 << 20;

    void prepareWords (int numFrames);
    bool writeToFile (const int* const* channels, int numFrames);

    juce::File file;
    TrackSampleFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<VerifiedOutput> output; // checks the file once the writer has closed it
    juce::HeapBlock<int> words;
    juce::HeapBlock<int*> pointers;
    int capacity = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackWavWriter)
};

//==============================================================================
/** Copies the next `count` frames of the source to the writer as they are (at the source's own rate), in blocks of
    trackBlockFrames, checking the stop request before each block and reporting (done + frames copied) / total as
    progress. False when stopped, when a read of the source failed or came up short, or when a write failed; the
    writer is left open either way. */
bool copyTrackFrames (TrackFrameSource& source, TrackWavWriter& writer, juce::int64 count, juce::int64 done,
                      juce::int64 total, WorkProgress& sink);

/** Converts the whole source, taken as if its rate were sourceRate, to the writer's rate with a band-limited
    resampler (at that rate already, it is copied as it is) and appends it, reporting progress as copyTrackFrames does (the total in output frames). Returns the
    frames written, or -1 when stopped or when a read or a write failed. */
juce::int64 resampleTrackFrames (TrackFrameSource& source, double sourceRate, TrackWavWriter& writer, juce::int64 done,
                                 juce::int64 total, WorkProgress& sink);
