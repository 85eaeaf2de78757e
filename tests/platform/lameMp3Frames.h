#pragma once

// Looks into MP3 files for the LAME tests: the frame headers, the Xing/LAME frame, and what `lame --decode` and
// ffprobe make of a file.

#include "support/TestSupport.h"

namespace lame_testing
{
    /** One MPEG audio layer III frame header. */
    struct Mp3Frame
    {
        int bitrateKbps = 0;
        int sampleRate = 0;
        int channelMode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
        int size = 0;
        juce::int64 offset = 0;
    };

    /** Where the audio frames start: after an ID3v2 tag, if any. */
    inline juce::int64 audioStart (const juce::MemoryBlock& data)
    {
        auto* b = static_cast<const juce::uint8*> (data.getData());

        if (data.getSize() < 10 || std::memcmp (b, "ID3", 3) != 0)
            return 0;

        return 10
               + (((juce::int64) (b[6] & 0x7f) << 21) | ((b[7] & 0x7f) << 14) | ((b[8] & 0x7f) << 7) | (b[9] & 0x7f));
    }

    /** Parses the header at the offset; false when there is no layer III frame header there. */
    inline bool parseFrame (const juce::uint8* b, size_t available, Mp3Frame& frame)
    {
        if (available < 4 || b[0] != 0xff || (b[1] & 0xe0) != 0xe0 || ((b[1] >> 1) & 3) != 1)
            return false;

        static const int mpeg1Rates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
        static const int mpeg2Rates[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
        static const int baseRates[] = { 44100, 48000, 32000, 0 };

        const int version = (b[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const int rateIndex = b[2] >> 4, srIndex = (b[2] >> 2) & 3, padding = (b[2] >> 1) & 1;

        if (version == 1 || rateIndex == 0 || rateIndex == 15 || srIndex == 3)
            return false;

        frame.bitrateKbps = version == 3 ? mpeg1Rates[rateIndex] : mpeg2Rates[rateIndex];
        frame.sampleRate = baseRates[srIndex] / (version == 3 ? 1 : (version == 2 ? 2 : 4));
        frame.channelMode = b[3] >> 6;
        frame.size = (version == 3 ? 144 : 72) * frame.bitrateKbps * 1000 / frame.sampleRate + padding;
        return true;
    }

    /** Every frame of the file, in order; stops at the first byte that does not start a frame. */
    inline std::vector<Mp3Frame> readFrames (const juce::File& file, juce::int64* trailingBytes = nullptr)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        std::vector<Mp3Frame> frames;
        auto* bytes = static_cast<const juce::uint8*> (data.getData());
        auto offset = audioStart (data);

        for (Mp3Frame frame; offset < (juce::int64) data.getSize(); offset += frame.size)
        {
            if (! parseFrame (bytes + offset, data.getSize() - (size_t) offset, frame))
                break;

            frame.offset = offset;
            frames.push_back (frame);
        }

        if (trailingBytes != nullptr)
            *trailingBytes = (juce::int64) data.getSize() - offset;

        return frames;
    }

    /** The text of the first frame ("Xing" or "Info", and "LAME" when the frame is a finished LAME tag). */
    inline juce::String firstFrameText (const juce::File& file)
    {
        const auto frames = readFrames (file);
        juce::MemoryBlock data;
        file.loadFileAsData (data);

        if (frames.empty())
            return {};

        juce::String text;
        auto* b = static_cast<const char*> (data.getData()) + frames[0].offset;

        for (int i = 0; i < frames[0].size; ++i)
            text << (juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) (juce::uint8) b[i]) ? b[i] : '.');

        return text;
    }

    /** The frame count in the Xing/Info frame (0 when there is none). */
    inline int xingFrameCount (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        const auto frames = readFrames (file);

        if (frames.empty())
            return 0;

        auto* b = static_cast<const juce::uint8*> (data.getData()) + frames[0].offset;

        for (int i = 0; i + 12 <= frames[0].size; ++i)
            if ((std::memcmp (b + i, "Xing", 4) == 0 || std::memcmp (b + i, "Info", 4) == 0) && (b[i + 7] & 1) != 0)
                return (b[i + 8] << 24) | (b[i + 9] << 16) | (b[i + 10] << 8) | b[i + 11];

        return 0;
    }

    inline juce::String quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName().replace ("'", "'\\''") + "'";
    }

    /** One ffprobe value, e.g. ffprobeValue (f, "stream=bit_rate") or ffprobeValue (f, "format=duration"). */
    inline juce::String ffprobeValue (const juce::File& file, const juce::String& entry)
    {
        juce::String out;
        testing_support::runCommand ("ffprobe -v error -select_streams a:0 -show_entries " + entry
                                         + " -of default=noprint_wrappers=1:nokey=1 " + quoted (file),
                                     &out);
        return out.trim();
    }

    /** How long players say the file plays: ffprobe's duration less the decoder's start skip. */
    inline double playedSeconds (const juce::File& mp3)
    {
        return ffprobeValue (mp3, "format=duration").getDoubleValue()
               - ffprobeValue (mp3, "stream=start_time").getDoubleValue();
    }

    /** Decodes with `lame --decode`; the decoded audio (empty when lame failed) and its sample rate. */
    inline juce::AudioBuffer<float> decodeWithLame (const juce::File& mp3, double* sampleRate = nullptr)
    {
        const auto wav = mp3.getSiblingFile (mp3.getFileNameWithoutExtension() + "-decoded.wav");
        wav.deleteFile();

        if (testing_support::runCommand ("lame --quiet --decode " + quoted (mp3) + " " + quoted (wav)) != 0)
            return {};

        auto audio = testing_support::readAudio (wav, sampleRate);
        wav.deleteFile();
        return audio;
    }

    /** The path of a library built beside the test programs. */
    inline juce::File binaryBeside (const juce::String& name)
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
    }
}
