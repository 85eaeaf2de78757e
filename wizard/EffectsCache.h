#pragma once

#include <JuceHeader.h>

/** The effects of one run of the track page: the denoiser and the declicker (0 to 100, -1 when off), the normaliser
    and the 45 -> 33 speed correction. */
struct TrackEffects
{
    int denoise = -1, declick = -1;
    bool normalize = false, speed = false;

    /** True when any effect is on: without one the track plays its own file and Apply changes nothing. */
    bool any() const { return speed || anyFilter(); }
    /** True when the filter run has work to do (the speed correction alone runs none). */
    bool anyFilter() const { return denoise != -1 || declick != -1 || normalize; }

    bool operator== (const TrackEffects& other) const
    {
        return denoise == other.denoise && declick == other.declick && normalize == other.normalize
               && speed == other.speed;
    }
};

//==============================================================================
/** The processed copy of the last effects run and what it was made of, so that Preview, a restart of playback and
    an Apply that follows a Preview reuse it. It deletes the copy when it drops it and when it goes. */
class EffectsCache
{
public:
    EffectsCache() = default;
    ~EffectsCache();

    /** True when the copy exists and was made for this row and these effects from the track's file as it is now:
        the listed path, the file's size and its modification time all unchanged. */
    bool holds (int row, const TrackEffects& effects, const juce::String& trackPath) const;

    /** Deletes the copy and forgets what it was made of. */
    void drop();

    /** Notes what the copy was made of: the row, the effects, and the source's path, size and time as given
        (taken before the copy was made, so that a change during the run misses the next time). */
    void remember (int row, const TrackEffects& effects, const juce::String& sourcePath, juce::int64 sourceSize,
                   juce::Time sourceTime);

    /** The processed copy (in the temporary folder) and the track's WAV file it was made from. */
    juce::File file, source;
    int getRow() const { return row; }

private:
    int row = -1;
    TrackEffects effects;
    juce::String sourcePath;
    juce::int64 sourceSize = -1;
    juce::Time sourceTime;

    JUCE_DECLARE_NON_COPYABLE (EffectsCache)
};
