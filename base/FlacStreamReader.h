#pragma once

#include <JuceHeader.h>
#include <functional>

/** A FLAC stream read with libFLAC's stream decoder, so that what comes out is what the stream holds or a read
    that fails with the decoder's reason (JUCE's own FLAC reader hands out silence, or shifts what follows, where
    the decoder reports an error).

    - Opening reads the metadata (in whatever order its blocks come) and makes sure the stream holds the samples
      its stream information announces: libFLAC finds the last one (a cut stream is refused); a stream whose
      length is not announced is counted by decoding it once, as libFLAC counts it, and one without stream
      information at all takes its format from its first frame.
    - Every decoder error (a damaged frame, lost sync, a damaged metadata block), a frame whose sample rate,
      channel count or sample width differs from the stream information, and a frame that does not start where the
      one before it ended end the reading: that read and every later one fail, with the reason in getError() and
      passed once to onReadError.
    - Samples come out as the other JUCE readers give integers: left-justified in 32 bits. */
class FlacStreamReader : public juce::AudioFormatReader
{
public:
    /** Why a stream that starts like FLAC cannot be read from its start. */
    enum class OpenProblem
    {
        none,
        damaged, // the metadata or a frame is damaged, or the stream information is unusable
        truncated // the stream ends before the samples its stream information announces
    };

    /** Reads the metadata from the stream, which the reader owns from then on (as JUCE's readers own theirs). */
    explicit FlacStreamReader (juce::InputStream* source);
    ~FlacStreamReader() override;

    /** True when the stream begins with the FLAC signature (after any ID3v2 tag) or with a frame; the stream is
        left where it was. */
    static bool looksLikeFlac (juce::InputStream& stream);

    OpenProblem getOpenProblem() const noexcept { return openProblem; }

    /** Why the stream cannot be read (from its start, or from the read that failed on); empty while it can. */
    juce::String getError() const { return error; }

    /** Called once, on the thread that reads, with the reason when a read fails. */
    std::function<void (const juce::String&)> onReadError;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** The channels in the stream's order: the one its channel-mask tag names, else FLAC's own order for the
        channel count (front left, front right, front centre, LFE, back or side pairs). */
    juce::AudioChannelSet getChannelLayout() override;

private:
    struct Decoder;

    void takeStreamInfo (double rate, unsigned int channels, unsigned int bits, juce::int64 totalSamples,
                         int maxBlockSize);
    bool takeFrame (juce::int64 firstSample, int blockSize, double rate, unsigned int channels, unsigned int bits,
                    const int* const* samples);
    bool fail (const juce::String& reason);
    bool checkLength();
    bool decodeNextFrame();
    bool seekTo (juce::int64 sample);

    std::unique_ptr<Decoder> decoder;
    OpenProblem openProblem = OpenProblem::damaged;
    juce::String error;
    bool failed = false;
    bool haveStreamInfo = false;
    bool haveFormat = false; // rate, channels and width known: from the stream information, or the first frame
    bool counting = false; // decoding only to count the samples of a stream that does not announce them
    int channelMask = 0;

    // The frame last decoded, left-justified, one block per channel.
    juce::HeapBlock<int> frameSamples;
    int frameCapacity = 0;
    juce::int64 frameStart = 0, frameLength = 0;
    // Where the next frame must start, or -1 when the decoder is not placed (before the first read, after a seek).
    juce::int64 nextFrameStart = -1;
    bool frameDelivered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlacStreamReader)
};
