#include "ui/pages/CaptureMeterTimer.h"

#include "app/AppModel.h"
#include "ui/widgets/LevelMeter.h"
#include "ui/widgets/ClipLight.h"
#include "ui/widgets/WaveformView.h"

CaptureMeterTimer::CaptureMeterTimer (AppModel* m, LevelMeter* left, LevelMeter* right, WaveformView* wave,
                                      ClipLight* clip)
    : model (m), leftMeter (left), rightMeter (right), waveform (wave), clipLight (clip)
{
}

CaptureMeterTimer::~CaptureMeterTimer()
{
    stopTimer();
}

float CaptureMeterTimer::shownValue (float level, bool preamp)
{
    if (preamp)
        return level;

    return level <= 40.0f ? level * 56.0f / 40.0f : (level - 40.0f) * 14.0f / 30.0f + 56.0f;
}

void CaptureMeterTimer::timerCallback()
{
    const float* levels = model->getSmoothedLevels();
    const bool preamp = model->getPreamp();
    const float left = shownValue (levels[0] * 80.0f, preamp);
    const float right = shownValue (levels[1] * 80.0f, preamp);

    leftMeter->setLevel (left / fullScale);
    rightMeter->setLevel (right / fullScale);

    for (auto sample : model->takePreviewSamples())
        waveform->addSample (sample);

    // On above full scale, and while what the filters give the file reaches it.
    clipLight->setOn (left > fullScale || right > fullScale || model->takeClipping());

    if (onTick != nullptr)
        onTick();
}
