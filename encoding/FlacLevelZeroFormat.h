#pragma once

#include <JuceHeader.h>

/** JUCE's FLAC format with a writer of its own: libFLAC's encoder at compression level 0 with adaptive mid-side
    stereo, as JUCE's writer sets it, but without the exhaustive escape-code search JUCE's writer adds (which costs
    a third of the encoding time and saves nothing on 16-bit audio). The samples go to the encoder as they come, one
    shift to 16 bits on the way; reading is JUCE's. */
class FlacLevelZeroFormat : public juce::FlacAudioFormat
{
public:
    using juce::FlacAudioFormat::createWriterFor;

    /** A writer for 16-bit FLAC at level 0 whatever qualityOptionIndex says; nullptr for other bit depths, more
        than two channels or an encoder that does not start. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo, double sampleRateToUse,
                                              unsigned int numberOfChannels, int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;
};
