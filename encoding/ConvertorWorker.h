#pragma once

#include <JuceHeader.h>

#include "base/WorkProgress.h"

class CheckedAudioInput;

//==============================================================================
/** Reads a source block by block as two channels of 16-bit values, each held left-justified in a 32-bit integer
    (value * 65536), which is what 16-bit writers keep and what the Vorbis writer scales back to floats.

    Floating-point sources are rounded to 16 bits (32767 * x, clipped to +-32767); integer sources pass as they
    are (16-bit writers keep their top 16 bits); a mono source fills both channels. The buffers are allocated once,
    when the reader is built, and reused for every block.

    This and copyBlocks below are the one block copy of the AIFF, FLAC, Ogg Vorbis and WAV workers; the MP3
    worker reads its chunks through StereoBlockReader too. */
class StereoBlockReader
{
public:
    StereoBlockReader (juce::AudioFormatReader& source, int maxFramesPerBlock,
                       const CheckedAudioInput* checkedSource = nullptr);

    /** Reads numFrames (at most the block size) frames from the position; frames past the end are silence.
        Returns false when the source could not be read, also when a checked source's read came up short. */
    bool read (juce::int64 position, int numFrames);

    /** The two channels of the last block, as the writers' write() takes them. */
    const int** getChannels() noexcept { return channels; }

    /** The last block as interleaved 16-bit values, left and right alternating (2 * numFrames values). */
    void copyInterleaved16 (juce::int16* destination, int numFrames) const noexcept;

    /** The float-to-16-bit rule used for floating-point sources: round (clamp (32767 * x, -32767, 32767)). */
    static int floatTo16Bit (float x) noexcept;

private:
    juce::AudioFormatReader& reader;
    const CheckedAudioInput* checked;
    int blockSize;
    juce::HeapBlock<int> left, right;
    int* buffers[2];
    const int* channels[3];
};

//==============================================================================
/** How a block copy ended. */
enum class BlockCopyResult
{
    finished,
    readFailed,
    writeFailed,
    cancelled
};

/** Copies every frame of the opened source into the writer, in blocks of blockSize frames, through a
    StereoBlockReader.
    Looks at shouldStop() before each block and reports position / length as the progress. The writer must take
    two channels. When outputFailed is given and answers true after a block, that counts as a failed write too
    (the Vorbis writer does not look at its stream's results). */
BlockCopyResult copyBlocks (const CheckedAudioInput& source, juce::AudioFormatWriter& writer, WorkProgress& progress,
                            int blockSize = 100000, const std::function<bool()>& outputFailed = {});

//==============================================================================
/** One file conversion with JUCE's readers and writers: what the AIFF, FLAC and Ogg Vorbis encoders and the local
    WAV decoder share. */
struct FormatConversion
{
    juce::File source, destination;
    std::shared_ptr<juce::AudioFormat> sourceFormat; // reads the source
    std::shared_ptr<juce::AudioFormat> destinationFormat; // writes the destination
    int bitsPerSample = 16;
    int qualityOptionIndex = 0;
    juce::StringPairArray metadata;
    int blockSize = 100000;
};

/** A conversion from the source format to the destination format with the given writer settings. */
FormatConversion makeFormatConversion (const juce::File& source, const juce::File& destination,
                                       std::shared_ptr<juce::AudioFormat> sourceFormat,
                                       std::shared_ptr<juce::AudioFormat> destinationFormat, int bitsPerSample,
                                       int qualityOptionIndex);

/** Runs the conversion; true when the destination holds the whole source.

    - The status line is the source's file name without its extension.
    - A missing source fails and leaves everything untouched.
    - An existing destination is deleted first; one that cannot be deleted fails.
    - A source that the checked opener refuses (no regular file, not a file of the source format, a header it
      does not really hold): false, and the destination is left as it was.
    - No output stream or a refused writer: false.
    - Cancel, a failed write or a failed final flush (a full disk): the destination is deleted, false.
    - A failed or short read in the middle: the destination is deleted, false.

    The writer writes through a stream that forwards to a file stream owned here and notes every failed or short
    write and the furthest byte written, so that after the writer's last bytes and the final flush the file can be
    checked to hold all of them. */
bool runFormatConversion (const FormatConversion& conversion, WorkProgress& progress);

/** The file name without its extension, the status line of the converters. */
juce::String conversionStatusLine (const juce::File& source);
