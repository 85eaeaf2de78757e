#pragma once

#include "ui/pages/Page.h"
#include "ui/widgets/LevelMeter.h"
#include "ui/widgets/ClipLight.h"
#include "ui/widgets/TwoStateButton.h"
#include "ui/widgets/WaveformView.h"

class CaptureController;
struct CaptureState;
class CaptureMeterTimer;

/** The capture page: tests the input level, calibrates the silence threshold, sets the capture parameters,
    switches the rumble filter and the echo, starts and stops the recording and splits a track by hand. It drives
    the capture controller it is given, follows its action messages, and shows two level meters with a clip light,
    a scrolling preview of the input and a status line, moved by its meter timer on the message thread. A test or
    a calibration ends when the page is left. */
class CapturePage : public Page, public juce::Button::Listener, public juce::ActionListener
{
public:
    CapturePage (AppModel* model, CaptureController& controller);
    ~CapturePage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    void buttonClicked (juce::Button* button) override;
    void actionListenerCallback (const juce::String& message) override;

    //==============================================================================
    TwoStateButton& getCaptureButton() { return captureButton; }
    TwoStateButton& getTestButton() { return testButton; }
    TwoStateButton& getCalibrateButton() { return calibrateButton; }
    juce::ToggleButton& getRumbleButton() { return rumbleButton; }
    juce::ToggleButton& getEchoButton() { return echoButton; }
    juce::TextButton& getNextTrackButton() { return nextTrackButton; }
    juce::TextButton& getParamButton() { return paramButton; }
    juce::Label& getTrackLabel() { return trackLabel; }
    LevelMeter& getLeftMeter() { return leftMeter; }
    LevelMeter& getRightMeter() { return rightMeter; }
    ClipLight& getClipLight() { return clipLight; }
    WaveformView& getWaveform() { return waveform; }
    CaptureMeterTimer& getMeterTimer() { return *meterTimer; }

    bool isTesting() const { return testing; }
    bool isCalibrating() const { return calibrating; }
    bool isCaptureRequested() const { return captureRequested; }

private:
    void captureClicked();
    void paramClicked();
    void testClicked();
    void calibrateClicked();
    void echoClicked();
    /** Ends a test or a calibration (or a recording that had not begun yet) when the page is left. */
    void endRunsOnLeaving();

    void setStatus (const juce::String& text);
    /** "Track n (time)" while a track is being recorded, from what the device callback counted (meter timer): n is
        the number of the file being written, the time at the capture's rate. */
    void showTrackTime();
    /** "Track n": the number of the file being written. */
    juce::String trackText() const;
    void setButtonOn (TwoStateButton& button, bool on);

    //==============================================================================
    CaptureController& audio;
    bool recording = false;
    CaptureState* captureState = nullptr;
    bool testing = false;
    bool calibrating = false;
    bool captureRequested = false;
    bool inTrack = false; // between "TRACK" and "STALED": the status line shows the track's time

    juce::Label titleTestLabel { "titleTestLabel" }, testLabel { "testLabel" }, trackLabel { "TrackCt" };
    TwoStateButton captureButton { "Capture" };
    juce::ToggleButton rumbleButton, echoButton;
    juce::TextButton nextTrackButton, paramButton;
    TwoStateButton testButton { "Test" }, calibrateButton { "Calibrate" };
    LevelMeter rightMeter, leftMeter;
    ClipLight clipLight;
    juce::GroupComponent waveformGroup { "wavformgroup" };
    WaveformView waveform;

    juce::Label leftLabel { "L", "L" }, rightLabel { "R", "R" }, dbLabel { "dB", "dB" }, minDbLabel { "minDB", "-70" },
        maxDbLabel { "maxDB", "0" };
    juce::Label preampScale[3] { { "-10", "-10" }, { "-30", "-30" }, { "-50", "-50" } };
    juce::Label noPreampScale[4] { { "-30noPA", "-30" },
                                   { "-40noPA", "-40" },
                                   { "-50noPA", "-50" },
                                   { "-60noPA", "-60" } };

    // Declared after the widgets it moves, so that it stops before they go.
    std::unique_ptr<CaptureMeterTimer> meterTimer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CapturePage)
};
