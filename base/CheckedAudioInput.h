#pragma once

#include <JuceHeader.h>

/** An audio file opened for reading the one way every engine opens one: only when it is a regular file whose
    header the reader really decodes, and with a watch on every read that follows.

    open() refuses, without ever waiting on the file, and with the reason in getReason():
    - anything that is not a regular file once symlinks are resolved (a FIFO, a device, a socket, a folder), or
      one that cannot be opened for reading;
    - a file that no reader of the given formats accepts;
    - fewer than 1 or more than 64 channels, a sample rate outside 8000 to 384000 Hz, no frames;
    - for WAV and AIFF files, a sample width the reader does not really decode (integers of 8, 16, 24 or 32 bits,
      floats of 32 or 64 bits) and a header claiming more sample data than the file holds;
    - a FLAC file whose metadata is damaged or that ends before the samples its stream information announces;
    - an Ogg Vorbis file that does not end with a complete last page (a cut file), or whose links differ in rate
      or channels;
    - for a stereo reader, more than two channels that have no known layout to mix down to stereo.

    FLAC and Ogg Vorbis files are read by readers of our own on libFLAC and libvorbisfile (FlacStreamReader,
    OggVorbisStreamReader), which report the decoder's errors where JUCE's hand out silence. For the engines that take
    two channels (the default), a file of more than two is read through a StereoDownmixReader, so that the two hold
    all of them; the engines that keep a track's own format ask for every channel as the file holds it.

    JUCE's readers hand out silence for what they could not read; the stream under the reader notes instead every
    read of sample data that came up short or failed, the FLAC and Ogg Vorbis readers note every decoder error, and
    readFailed() also sees a file that changed size since it was opened. An engine asks readFailed() after each
    block and treats a yes as the read failure it is; getReason() then says what went wrong. */
class CheckedAudioInput
{
public:
    /** Why a file was refused. */
    enum class Problem
    {
        none,
        notFound,
        notRegularFile,
        unreadable,
        notDecodable,
        badChannelCount,
        badSampleRate,
        badSampleFormat,
        empty,
        truncated,
        damaged,
        unmixableChannels
    };

    /** The channels the reader gives. */
    enum class Channels
    {
        stereo, // at most two: more are mixed down to two (what the converters and the player take)
        asInFile // every channel as the file holds it (what the filter run, split and merge keep)
    };

    /** Opens the file with one format. */
    static CheckedAudioInput open (const juce::File& file, juce::AudioFormat& format,
                                   Channels channels = Channels::stereo);
    /** Opens the file with the manager's format for its extension (or, failing that, any of its formats). */
    static CheckedAudioInput open (const juce::File& file, juce::AudioFormatManager& formats,
                                   Channels channels = Channels::stereo);

    /** An input that is not open. */
    CheckedAudioInput() = default;
    CheckedAudioInput (CheckedAudioInput&&) noexcept;
    CheckedAudioInput& operator= (CheckedAudioInput&&) noexcept;
    ~CheckedAudioInput();

    bool isOpen() const noexcept { return reader != nullptr || readerHandedOver; }
    Problem getProblem() const noexcept { return problem; }

    /** Why the file was refused, or why a read failed since; empty while neither happened. A sentence for the
        user, shown below the text of the failure it explains. */
    juce::String getReason() const;

    /** Why the last open of this file was refused, or why a read of it failed since it was last opened; empty
        when it last opened and read without a fault. What a worker that reports only success or failure leaves for
        the message that lists its failed files. */
    static juce::String getLastFailureReason (const juce::File& file);

    /** The reader (null when the file was refused or the reader was handed over). */
    juce::AudioFormatReader* getReader() const noexcept { return reader.get(); }
    /** Hands the reader over (to a reader source, say); readFailed() keeps watching it. */
    juce::AudioFormatReader* releaseReader() noexcept;

    /** Deletes the reader (unless handed over) and closes the file; getReason() still tells why a read failed. */
    void close();

    /** True once a read of sample data came up short or failed, or the file's size differs from its size when
        it was opened. */
    bool readFailed() const;

    /** True when the path leads (through any symlinks) to a regular file: no FIFO, device, socket or folder. */
    static bool isRegularFile (const juce::File& file);

    /** The channel limit: JUCE's WAV reader stops advancing far above it. */
    static constexpr int maxChannels = 64;
    static constexpr double minSampleRate = 8000.0, maxSampleRate = 384000.0;

    struct Watch;

private:
    static CheckedAudioInput openWith (const juce::File& file, juce::AudioFormat* format,
                                       juce::AudioFormatManager* formats, Channels channels);
    static CheckedAudioInput openUnrecorded (const juce::File& file, juce::AudioFormat* format,
                                             juce::AudioFormatManager* formats, Channels channels);

    std::unique_ptr<juce::AudioFormatReader> reader;
    std::shared_ptr<Watch> watch;
    Problem problem = Problem::notFound;
    juce::String refusal;
    bool readerHandedOver = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedAudioInput)
};
