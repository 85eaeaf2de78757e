#pragma once

#include <JuceHeader.h>

#include "base/CheckedAudioInput.h"
#include "base/VerifiedOutput.h"
#include "base/WorkProgress.h"

//==============================================================================
/** The output rate of every split, merge and speed-corrected track. */
constexpr double trackOutputRate = 44100.0;
/** Block size in which the track workers pull and write frames. */
constexpr int trackBlockFrames = 960;

/** Reads a track file (WAV, AIFF, FLAC or Ogg Vorbis) as stereo frames at 44100 Hz. The source is taken as if its
    rate were its true rate times speedFactor, so a factor below 1 plays it slower and lower. Mono sources come out
    on both channels. Every length is counted in output frames. */
class TrackFrameSource
{
public:
    TrackFrameSource (const juce::File& file, double speedFactor = 1.0);
    ~TrackFrameSource();

    bool isOpen() const noexcept { return resampler != nullptr; }
    /** The source's own sample rate (0 when it could not be opened). */
    double getSourceRate() const noexcept { return sourceRate; }
    /** Frames at 44100 Hz that the source fills, after the speed factor. */
    juce::int64 getLengthInFrames() const noexcept { return lengthInFrames; }

    /** Fills frames [start, start + numFrames) of the (stereo) block with the next output frames; past the end of
        the source they are silence. False when a read of the source failed or came up short (the source shrank,
        or holds less than its header says): what the block holds then is not the source. */
    bool read (juce::AudioBuffer<float>& block, int start, int numFrames);

    /** True once a read of the source failed or came up short. */
    bool readFailed() const { return isOpen() && input.readFailed(); }

private:
    juce::AudioFormatManager formatManager;
    CheckedAudioInput input;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    double sourceRate = 0.0;
    juce::int64 lengthInFrames = 0;
    bool directRead = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackFrameSource)
};

//==============================================================================
/** Writes a 16-bit stereo WAV file at 44100 Hz. Values are rounded (x * 32768, clamped), so that the 16-bit
    samples the readers give back as floats are written back bit for bit. */
class TrackWavWriter
{
public:
    TrackWavWriter() = default;
    /** Deletes the file when it is still open (an unfinished run). */
    ~TrackWavWriter();

    /** Creates the file, replacing any existing one; false when it cannot be written. */
    bool open (const juce::File& file);
    /** Appends frames [start, start + numFrames) of the first two channels (one channel is written twice). */
    bool write (const juce::AudioBuffer<float>& block, int start, int numFrames);
    /** Completes the header and closes the file; false (and the file deleted) when anything could not be
        written. */
    bool finish();
    /** Closes and deletes an unfinished file. */
    void discard();

    bool isOpen() const noexcept { return writer != nullptr; }

private:
    juce::File file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<VerifiedOutput> output; // checks the file once the writer has closed it
    juce::HeapBlock<int> samples;
    int capacity = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackWavWriter)
};

//==============================================================================
/** Copies the next `count` frames of the source to the writer in blocks of trackBlockFrames, checking the stop
    request before each block and reporting (done + frames copied) / total as progress. False when stopped, when
    a read of the source failed or came up short, or when a write failed; the writer is left open either way. */
bool copyTrackFrames (TrackFrameSource& source, TrackWavWriter& writer, juce::int64 count, juce::int64 done,
                      juce::int64 total, WorkProgress& sink);
