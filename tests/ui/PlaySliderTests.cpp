#include "support/TestSupport.h"

#include "app/AppModel.h"
#include "capture/TrackPlayer.h"
#include "ui/widgets/PlaySlider.h"

using testing_support::TempFolder;

namespace
{
    // Puts the slider and its label in one visible parent, the label covering the slider exactly,
    // so that hit tests and mouse positions have real bounds to work with.
    struct Slider
    {
        Slider()
        {
            slider.setSliderStyle (juce::Slider::LinearBar);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            slider.setBounds (0, 0, 200, 20);
            owner.setSize (200, 20);
            owner.setVisible (true);
            owner.addAndMakeVisible (slider);
            owner.addAndMakeVisible (slider.getTimeLabel());
            slider.getTimeLabel()->setBounds (slider.getBounds());
        }

        juce::Component owner;
        PlaySlider slider { "slider" };
    };
}

TEST (PlaySlider, TimeTexts)
{
    PlaySlider slider ("slider");
    // The fraction of the rate has to be dropped: 60 * 44100 samples at 44100.9 would be 59.998 s
    // and read "59.99", while the table expects "1:00.00".
    slider.setTimeBase (44100.9, 192.4 * 44100);

    struct Case
    {
        juce::int64 samples;
        const char* text;
    };
    // Hundredths are cut, not rounded: 44055 / 44100 is 0.99898, which shows as .99 and never
    // carries into the next second. Minutes appear only from 60 s on.
    for (const auto& c : { Case { 0, "0.00" }, Case { 44100, "1.00" }, Case { 60 * 44100, "1:00.00" },
                           Case { 125 * 44100 + 27342, "2:05.62" }, Case { 59 * 44100 + 44055, "59.99" },
                           Case { 600 * 44100, "10:00.00" }, Case { 3599 * 44100 + 44099, "59:59.99" } })
        EXPECT_EQ (slider.formatTime (c.samples), juce::String (c.text)) << c.samples;

    slider.showPosition (59 * 44100 + 44055, false);
    EXPECT_EQ (slider.getTimeText(), "59.99 / 3:12.40");

    slider.setTimeBase (0.0, 1000.0); // no rate known yet: no time to show, and no division by zero
    EXPECT_EQ (slider.formatTime (12345), "");
}

TEST (PlaySlider, LabelFollowsValueButNotUpdatesDuringADrag)
{
    Slider s;
    auto& slider = s.slider;
    slider.setTimeBase (44100.0, 10 * 44100.0);
    slider.setRange (0.0, 10 * 44100.0, 1.0);

    EXPECT_EQ (slider.getTimeLabel()->getName(), "time");
    EXPECT_EQ (slider.getTimeLabel()->getText(), "");
    EXPECT_FALSE (slider.getTimeLabel()->getWantsKeyboardFocus());
    EXPECT_EQ (slider.getTimeLabel()->getJustificationType(), juce::Justification::centred);

    slider.showPosition (44100, false);
    EXPECT_EQ (slider.getTimeText(), "1.00 / 10.00");

    slider.startedDragging();
    EXPECT_TRUE (slider.isDragging());
    slider.showPosition (2 * 44100, false);
    EXPECT_EQ (slider.getTimeText(), "1.00 / 10.00") << "the page's timer must not overwrite a drag";
    slider.setTimeText ("kept", false);
    EXPECT_EQ (slider.getTimeText(), "1.00 / 10.00");

    slider.setValue (3 * 44100 + 22050, juce::sendNotificationSync);
    EXPECT_EQ (slider.getTimeText(), "3.50 / 10.00") << "the label follows the drag itself";

    slider.showPosition (4 * 44100, true);
    EXPECT_EQ (slider.getTimeText(), "4.00 / 10.00");

    slider.stoppedDragging(); // no player: only the drag ends
    EXPECT_FALSE (slider.isDragging());
    slider.showPosition (5 * 44100, false);
    EXPECT_EQ (slider.getTimeText(), "5.00 / 10.00");

    TrackPlayer* noPlayer = nullptr;
    slider.setPlayerRef (&noPlayer);
    slider.setDragging (true);
    slider.stoppedDragging();
    EXPECT_FALSE (slider.isDragging());
}

TEST (PlaySlider, MouseDragSeeksThePlayer)
{
    TempFolder tmp;
    const auto track = tmp.file ("Track1.wav");
    ASSERT_TRUE (testing_support::writeWav (track, testing_support::makeTone (2, 10 * 44100, 440.0, 44100.0), 44100.0));
    AppModel model;
    auto* player = new TrackPlayer (&model);
    player->play (track, 0.0);
    player->togglePause();

    Slider s;
    auto& slider = s.slider;
    slider.setPlayerRef (&player);
    slider.setTimeBase (44100.0, player->getTotalLength());
    slider.setRange (0.0, player->getTotalLength(), 1.0);

    // The label lies over the slider and lets its clicks through: a press and drag there is one on the slider.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&] (float x)
    {
        return juce::MouseEvent (source, { x, 10.0f }, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f,
                                 0.0f, &slider, &slider, juce::Time::getCurrentTime(), { 20.0f, 10.0f },
                                 juce::Time::getCurrentTime(), 1, false);
    };
    ASSERT_EQ (s.owner.getComponentAt (100, 10), &slider);

    slider.mouseDown (event (20.0f));
    slider.mouseDrag (event (100.0f));
    EXPECT_TRUE (slider.isDragging());
    EXPECT_EQ (slider.getTimeText(), "5.00 / 10.00");
    EXPECT_EQ (player->getPlayPosition(), 0) << "the player waits for the drag to end";

    slider.mouseUp (event (100.0f));
    EXPECT_FALSE (slider.isDragging());
    EXPECT_EQ (player->getPlayPosition(), 5 * 44100);

    delete player;
    player = nullptr;
    slider.setDragging (true);
    slider.stoppedDragging(); // the player is gone: nothing to seek
    EXPECT_FALSE (slider.isDragging());
}
