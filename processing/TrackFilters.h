#pragma once

#include <JuceHeader.h>
#include <functional>

#include "FilterRun.h"
#include "base/CheckedAudioInput.h"
#include "base/VerifiedOutput.h"

/** The whole-file sample buffer of a filter run, and the run itself: load a WAV file as floats, filter it on a
    worker thread behind a progress window, write the result with the input's format. Input and output may be the
    same file: the input is read completely and closed before the output is opened. Failures are shown in the
    shared error box; after a cancel or a failure no output file is left.
*/
class TrackFilters
{
public:
    TrackFilters();
    ~TrackFilters();

    /** Runs the filters with the progress window; denoise and declick are 0..100 or -1 (off). Returns true when the
        output was written completely. */
    bool applyFilters (const juce::File& input, const juce::File& output, int denoise, int declick, bool normalize);

    /** The same run with the work on the calling thread and no window (a null progress never stops). */
    bool applyFiltersWithoutWindow (const juce::File& input, const juce::File& output, int denoise, int declick,
                                    bool normalize, WorkProgress* progress = nullptr);

    /** The largest whole-file buffer accepted, in bytes: bigger files are refused as unreadable. */
    static constexpr juce::int64 maxBufferBytes = (juce::int64) 4 << 30;

private:
    using Runner = std::function<FilterRun::Result (FilterRun&)>;

    bool process (const juce::File& input, const juce::File& output, int denoise, int declick, bool normalize,
                  const Runner& runner);
    bool openInput (const juce::File& file);
    bool readAll();
    bool openOutput (const juce::File& output);
    bool finishOutput();

    // The state of the run in progress: the input's format, its samples, and the open reader or writer.
    juce::int64 numFrames = 0;
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::StringPairArray metadata { false };
    CheckedAudioInput source;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::HeapBlock<float> samples;
    std::unique_ptr<VerifiedOutput> verifiedOutput; // checks the output file once the writer has closed it

    JUCE_DECLARE_NON_COPYABLE (TrackFilters)
};
