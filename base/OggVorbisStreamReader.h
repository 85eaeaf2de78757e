#pragma once

#include <JuceHeader.h>
#include <functional>
#include <vector>

/** An Ogg Vorbis stream read with libvorbisfile, so that what comes out is what the stream holds or a read that
    fails with the reason (JUCE's own Ogg Vorbis reader hands out silence from the first damaged or missing page
    on, and takes every link of a chained stream as if it had the first link's rate and channels).

    - Opening refuses a chained stream whose links differ in sample rate or channel count.
    - A hole in the data (a damaged or missing page), a damaged link and a stream that ends before the length it
      announces end the reading: that read and every later one fail, with the reason in getError() and passed once
      to onReadError.
    - Samples come out as 32-bit floats, as JUCE's Vorbis reader gives them. */
class OggVorbisStreamReader : public juce::AudioFormatReader
{
public:
    /** Reads the stream's headers; the reader owns the stream from then on (as JUCE's readers own theirs). */
    explicit OggVorbisStreamReader (juce::InputStream* source);
    ~OggVorbisStreamReader() override;

    /** False when the stream is not Ogg Vorbis at all. */
    bool isVorbis() const noexcept { return vorbis; }

    /** Why the stream cannot be read (from its start, or from the read that failed on); empty while it can. */
    juce::String getError() const { return error; }

    /** Called once, on the thread that reads, with the reason when a read fails. */
    std::function<void (const juce::String&)> onReadError;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** The channels in the order Vorbis puts them for up to eight channels (front left, centre, front right,
        ...); unknown beyond that. */
    std::vector<juce::AudioChannelSet::ChannelType> getChannelOrder() const;

private:
    struct File;

    bool fail (const juce::String& reason);
    bool decodeInto (int* const* destSamples, int numDestChannels, int offset, int count);

    std::unique_ptr<File> file;
    bool vorbis = false;
    bool failed = false;
    juce::String error;
    juce::int64 decodePosition = -1; // where the next decoded sample comes from

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OggVorbisStreamReader)
};
