#pragma once

#include <JuceHeader.h>
#include <functional>

class AppModel;
class LevelMeter;
class ClipLight;
class WaveformView;

/** The capture page's meter timer: on the message thread it reads the level pair and the preview samples that the
    device callback left in the model and moves the two meters, the clip light and the waveform view. */
class CaptureMeterTimer : public juce::Timer
{
public:
    CaptureMeterTimer (AppModel* model, LevelMeter* leftMeter, LevelMeter* rightMeter, WaveformView* waveform,
                       ClipLight* clipLight);
    ~CaptureMeterTimer() override;

    void timerCallback() override;

    /** Called at the end of every tick (the page brings its status line up to date). */
    std::function<void()> onTick;

    /** The value shown for a level of 0..80 (the RMS x 80): unchanged with a preamplifier; without one, stretched
        onto the scale of the unamplified input (40 shows as 56, 70 as 70). The meters are full at 40. */
    static float shownValue (float level, bool preamp);

    static constexpr float fullScale = 40.0f;

private:
    AppModel* model;
    LevelMeter* leftMeter;
    LevelMeter* rightMeter;
    WaveformView* waveform;
    ClipLight* clipLight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureMeterTimer)
};
