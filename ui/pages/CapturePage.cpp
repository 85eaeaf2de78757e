#include "ui/pages/CapturePage.h"

#include "app/AppModel.h"
#include "base/Prompts.h"
#include "base/TimeText.h"
#include "capture/CaptureController.h"
#include "ui/pages/CaptureMeterTimer.h"

namespace
{
    constexpr int testTimerMs = 50, runTimerMs = 22;
}

CapturePage::CapturePage (AppModel* m, CaptureController& controller) : Page ("Page1", m), audio (controller)
{
    audio.addActionListener (this);

    titleTestLabel.setText (tr ("Highly recommended test to avoid saturation problem:"), juce::dontSendNotification);
    titleTestLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    addAndMakeVisible (titleTestLabel);
    testLabel.setText (tr ("Turn on the audio input you want to record. Click on \"Test\" then put the dBMeter under "
                           "0dB using your audio input level controler"),
                       juce::dontSendNotification);
    addAndMakeVisible (testLabel);

    addAndMakeVisible (rightMeter);
    addAndMakeVisible (leftMeter);
    addAndMakeVisible (clipLight);

    waveformGroup.setText (tr ("Sound preview"));
    waveformGroup.setBounds (100, 260, 320, 70);
    addAndMakeVisible (waveformGroup);
    addAndMakeVisible (waveform);

    meterTimer = std::make_unique<CaptureMeterTimer> (model, &leftMeter, &rightMeter, &waveform, &clipLight);
    meterTimer->onTick = [this] { showTrackTime(); };

    captureButton.setButtonText (tr ("Capture"));
    captureButton.setTooltip (tr ("Start the rip"));
    captureButton.addListener (this);
    addAndMakeVisible (captureButton);

    rumbleButton.setButtonText (tr ("Rumble"));
    rumbleButton.setTooltip (tr ("Toggle rumble filter"));
    rumbleButton.addListener (this);
    rumbleButton.setToggleState (true, juce::sendNotification);
    model->setRumbleFilter (true);
    addAndMakeVisible (rumbleButton);

    echoButton.setButtonText (tr ("Echo"));
    echoButton.setTooltip (tr ("Toggle echo of record (only use this with a silent vinyl turntable or any other "
                               "silent sources!)"));
    echoButton.addListener (this);
    model->setEcho (false);
    addAndMakeVisible (echoButton);

    trackLabel.setText (tr ("Waiting..."), juce::dontSendNotification);
    addChildComponent (trackLabel);

    paramButton.setButtonText (tr ("Param"));
    paramButton.setTooltip (tr ("Set capture parameters"));
    paramButton.addListener (this);
    addAndMakeVisible (paramButton);

    nextTrackButton.setButtonText (tr (">>"));
    nextTrackButton.setTooltip (tr ("Next Track"));
    nextTrackButton.addListener (this);
    addAndMakeVisible (nextTrackButton);

    testButton.setButtonText (tr ("Test"));
    testButton.setTooltip (tr ("Start test"));
    testButton.addListener (this);
    addAndMakeVisible (testButton);

    calibrateButton.setButtonText (tr ("Calibrate"));
    calibrateButton.setTooltip (tr ("Calibrate silence treshold"));
    calibrateButton.addListener (this);
    addAndMakeVisible (calibrateButton);

    for (auto* label : { &leftLabel, &rightLabel, &dbLabel, &maxDbLabel, &minDbLabel })
        addAndMakeVisible (label);

    // "dB" has only 20 pixels: without the label's side borders and in a smaller font it shows whole.
    dbLabel.setBorderSize ({});
    dbLabel.setFont (juce::Font (13.0f));

    const int preampY[] = { 113, 161, 209 };
    for (int i = 0; i < 3; ++i)
    {
        preampScale[i].setBounds (33, preampY[i], 30, 20);
        addChildComponent (preampScale[i]);
    }

    const int noPreampY[] = { 110, 148, 187, 225 };
    for (int i = 0; i < 4; ++i)
    {
        noPreampScale[i].setBounds (33, noPreampY[i], 30, 20);
        addChildComponent (noPreampScale[i]);
    }
}

CapturePage::~CapturePage()
{
    meterTimer = nullptr;
    audio.removeActionListener (this);
}

//==============================================================================
void CapturePage::paint (juce::Graphics& g)
{
    Page::paint (g);

    // The scale follows the preamplifier setting of the setup page.
    const bool preamp = model->getPreamp();

    for (auto& label : preampScale)
        label.setVisible (preamp);
    for (auto& label : noPreampScale)
        label.setVisible (! preamp);
}

void CapturePage::resized()
{
    const int h = getHeight();

    titleTestLabel.setBounds (100, 80, 320, 50);
    testLabel.setBounds (100, 120, 300, 60);
    leftMeter.setBounds (20, 80, 15, 195);
    rightMeter.setBounds (60, 80, 15, 195);
    clipLight.setBounds (40, 75, 16, 16);
    waveform.setBounds (110, 280, 300, 40);
    captureButton.setBounds (140, 180, 80, 50);
    nextTrackButton.setBounds (240, 185, 60, 35);
    paramButton.setBounds (310, 185, 60, 35);
    rumbleButton.setBounds (250, 225, 60, 35);
    rumbleButton.changeWidthToFitText();
    echoButton.setBounds (340, 225, 60, 35);
    echoButton.changeWidthToFitText();
    trackLabel.setBounds (115, 225, 120, 35);
    testButton.setBounds (26, h - 35, 40, 25);
    calibrateButton.setBounds (16, h - 65, 60, 25);

    leftLabel.setBounds (20, 63, 20, 20);
    rightLabel.setBounds (60, 63, 20, 20);
    dbLabel.setBounds (37, 57, 20, 20);
    maxDbLabel.setBounds (40, 72, 20, 20);
    minDbLabel.setBounds (33, 263, 30, 20);
}

//==============================================================================
void CapturePage::visibilityChanged()
{
    if (! isVisible())
        endRunsOnLeaving();
}

void CapturePage::endRunsOnLeaving()
{
    // Nothing of this page goes on playing or metering on another page: the echo goes off and the run stops,
    // which takes the device callback off the device.
    echoButton.setToggleState (false, juce::dontSendNotification);
    model->setEcho (false);

    if (! testing && ! calibrating && ! captureRequested)
        return;

    meterTimer->stopTimer();

    if (calibrating)
    {
        model->exchangeCalibrationRequest (false);
        model->endCalibration();
    }

    audio.stopCapture();
    captureRequested = false;
    captureButton.setTooltip (tr ("Start the rip"));
}

//==============================================================================
void CapturePage::buttonClicked (juce::Button* button)
{
    if (button == &captureButton)
        captureClicked();
    else if (button == &paramButton)
        paramClicked();
    else if (button == &testButton)
        testClicked();
    else if (button == &calibrateButton)
        calibrateClicked();
    else if (button == &rumbleButton)
        model->setRumbleFilter (rumbleButton.getToggleState());
    else if (button == &echoButton)
        echoClicked();
    else if (button == &nextTrackButton && recording && captureRequested)
        model->requestNextTrack();
}

void CapturePage::captureClicked()
{
    if (testing || calibrating)
        return;

    // What this page asked for decides, not only the engine's "STARTED": a second click that comes before it stops
    // the run instead of starting another.
    if (! captureRequested && ! model->isCapturing())
    {
        if (audio.startCapture (true))
        {
            model->lockDestDir();
            setStatus (tr ("Waiting..."));
            captureRequested = true;
            recording = true;
            captureButton.setTooltip (tr ("Stop the rip"));
        }
    }
    else
    {
        audio.stopCapture();
        waveform.clear();
        captureRequested = false;
        captureButton.setTooltip (tr ("Start the rip"));
    }
}

void CapturePage::paramClicked()
{
    if (captureRequested)
        return;

    juce::AlertWindow dialog (tr ("Capture Parameters"), {}, juce::MessageBoxIconType::QuestionIcon);
    dialog.addTextEditor ("threshold", juce::String (model->getThreshold() - 70),
                          tr ("threshold to detect silence (in dB):"));
    dialog.addTextEditor ("silence", juce::String (model->getSilenceLength()),
                          tr ("silence length to stop capturing (in second):"));
    dialog.addTextEditor ("gap", juce::String (model->getMinSilence()),
                          tr ("minimum silence between two tracks (in seconds):"));
    dialog.addButton (tr ("ok"), 1, juce::KeyPress (juce::KeyPress::returnKey));

    if (dialog.runModalLoop() != 0)
    {
        // What is typed is stored: its leading whole number, 0 when there is none, without a range check.
        model->setThreshold (dialog.getTextEditorContents ("threshold").getIntValue() + 70);
        model->setSilenceLength (dialog.getTextEditorContents ("silence").getIntValue());
        model->setMinSilence (dialog.getTextEditorContents ("gap").getIntValue());
    }
}

void CapturePage::testClicked()
{
    if (! testing)
    {
        // During a recording or a calibration, Test only clears the preview.
        if (! captureRequested && ! calibrating)
        {
            if (! audio.startCapture (false))
                return;

            meterTimer->startTimer (testTimerMs);
            testing = true;
        }
    }
    else if (! captureRequested)
    {
        meterTimer->stopTimer();
        audio.stopCapture();
    }

    waveform.clear();
}

void CapturePage::calibrateClicked()
{
    // Without a device nothing can be calibrated: nothing is asked and nothing changes.
    if (! calibrating && model->getDeviceManager().getCurrentAudioDevice() == nullptr)
        return;

    echoButton.setToggleState (false, juce::sendNotification);
    model->setEcho (false);

    if (calibrating)
    {
        meterTimer->stopTimer();
        audio.stopCapture();
        model->exchangeCalibrationRequest (false);
        model->endCalibration();
    }
    else if (! testing && ! captureRequested)
    {
        if (! Prompts::get().showOkCancel (Prompts::Icon::info, tr ("Silence threshold calibration"),
                                           tr ("Silence threshold calibration : put the needle on the vinyl without "
                                               "playing it (lasts 5 seconds)"),
                                           tr ("ok"), tr ("cancel")))
        {
            waveform.clear();
            return;
        }

        // The user's threshold stays unless a run is there to calibrate it; the run takes the request from its
        // next block on.
        if (! audio.startCapture (false))
            return;

        model->setThreshold (-65);
        model->exchangeCalibrationRequest (true);
        meterTimer->startTimer (testTimerMs);
        calibrating = true;
    }

    waveform.clear();
}

void CapturePage::echoClicked()
{
    if (model->isCalibrating())
    {
        echoButton.setToggleState (false, juce::sendNotification);
        model->setEcho (false);
    }
    else if (model->isEchoOn())
    {
        model->setEcho (false);
    }
    else if (Prompts::get().showOkCancel (Prompts::Icon::info, tr ("Echo"),
                                          tr ("Toggle echoing of current audio source (will produce horrible output "
                                              "and capture if not needed) "),
                                          tr ("ok"), tr ("cancel")))
    {
        model->setEcho (true);
    }
    else
    {
        echoButton.setToggleState (false, juce::dontSendNotification);
    }
}

//==============================================================================
void CapturePage::actionListenerCallback (const juce::String& message)
{
    if (message == "END")
    {
        inTrack = false;
        captureState = audio.getState();
        recording = audio.isRecordToFile();

        if (model->isCapturing())
        {
            setButtonOn (captureButton, false);
            model->setCapturing (false);
            captureRequested = false;
            captureButton.setTooltip (tr ("Start the rip"));
        }
        else if (testing)
        {
            setButtonOn (testButton, false);
            testing = false;
        }
        else if (calibrating)
        {
            setButtonOn (calibrateButton, false);
            calibrating = false;
        }

        meterTimer->stopTimer();
        leftMeter.setLevel (0.0f);
        rightMeter.setLevel (0.0f);
        clipLight.setOn (false);
        waveform.clear();
        trackLabel.setVisible (false);
    }
    else if (message == "STARTED")
    {
        inTrack = false;
        captureState = audio.getState();

        if (captureRequested)
        {
            setButtonOn (captureButton, true);
            model->setCapturing (true);
        }
        else if (testing)
        {
            setButtonOn (testButton, true);
            setStatus (tr ("Testing.."));
        }
        else if (calibrating)
        {
            setButtonOn (calibrateButton, true);
            setStatus (tr ("Calibrating..."));
        }

        meterTimer->startTimer (runTimerMs);
    }
    else if (message == "TRACK" && captureRequested)
    {
        inTrack = true;
        setStatus (trackText());
    }
    else if (message == "STALED")
    {
        inTrack = false;
        setStatus (tr ("Waiting..."));
    }
    else if (message == "ERROR")
    {
        audio.stopCapture();
        trackLabel.setVisible (false);
        captureRequested = false;
        captureButton.setTooltip (tr ("Start the rip"));
        Prompts::get().showMessage (Prompts::Icon::warning, tr ("Driver error !"),
                                    tr ("No Stream detected.\nTry choosing another capture device in the audio "
                                        "device options and then restart the Sulcora\n(the capture device has "
                                        "been reset to the default)"),
                                    "ok");
    }
}

void CapturePage::showTrackTime()
{
    const auto samples = audio.getTrackSamples();

    if (! captureRequested || ! inTrack || samples < 0)
        return;

    const auto text = trackText() + tr (" (") + formatSampleTime (samples, audio.getSampleRate()) + tr (")");

    if (text != trackLabel.getText())
        setStatus (text);
}

void CapturePage::setStatus (const juce::String& text)
{
    trackLabel.setText (text, juce::sendNotification);
    trackLabel.setVisible (true);
    trackLabel.repaint();
}

void CapturePage::setButtonOn (TwoStateButton& button, bool on)
{
    button.setState (on);
    button.repaint();
}

juce::String CapturePage::trackText() const
{
    return tr ("Track ") + juce::String (audio.getTrackFileNumber());
}
