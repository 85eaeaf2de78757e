// End to end on the track page: the real program, in "Encode files" mode with a saved track list, playing through
// JUCE's JACK device on a JACK server with the dummy backend; driven with xdotool at the page's coordinates.
#include "ProgramDriver.h"

using namespace program_driver;
using namespace testing_support;

namespace
{
    // Points of the track page in the window's client area.
    constexpr int listX = 60, listY = 88, rowHeight = 22;
    constexpr int playX = 47, playY = 222;
    constexpr int stopX = 167, stopY = 222;
    constexpr int sliderX = 215, sliderWidth = 200, sliderY = 222;
    constexpr int splitX = 310, splitY = 252;
    constexpr int normalizerX = 255, normalizerY = 163;
    constexpr int applyX = 380, applyY = 189;
    constexpr int encodeRadioX = 190, encodeRadioY = 212;

    int rowY (int row)
    {
        return listY + row * rowHeight + rowHeight / 2;
    }

    /** The track menu opens with its top-left corner at the pointer; its items are 22 pixels high. */
    constexpr int menuItemHeight = 22;
    enum MenuLine
    {
        renameLine = 0,
        mergeLine = 5
    };

    int framesOf (const juce::File& file)
    {
        return readAudio (file).getNumSamples();
    }

    float peakOf (const juce::File& file)
    {
        const auto audio = readAudio (file);
        return audio.getNumSamples() > 0 ? audio.getMagnitude (0, audio.getNumSamples()) : -1.0f;
    }

    /** A JACK server with the dummy backend under a name of this process, stopped by its process id. */
    struct JackServer
    {
        JackServer() : name (uniqueName ("sulcora-track-page-"))
        {
            juce::String out;
            if (runCommand (juce::String (SULCORA_JACK_SERVER_SCRIPT).quoted() + " start " + name, &out) == 0)
                pid = out.trim();
        }

        ~JackServer()
        {
            if (pid.isNotEmpty())
                runCommand (juce::String (SULCORA_JACK_SERVER_SCRIPT).quoted() + " stop " + pid);
        }

        juce::String name, pid;
    };

    struct TrackPageRun : public ProgramRun
    {
        /** Clicks at a point of the window (with the right button when asked) and waits until the window's
            picture in the area changes. */
        bool clickAndWaitForChange (const juce::String& window, int x, int y, juce::Rectangle<int> area,
                                    bool rightButton = false)
        {
            const auto before = windowImage (window).getClippedImage (area);

            if (rightButton)
                rightClickAt (window, x, y);
            else
                clickAt (window, x, y);

            return pollUntil ([&] { return differs (windowImage (window).getClippedImage (area), before); });
        }

        static bool differs (const juce::Image& a, const juce::Image& b)
        {
            if (a.getBounds() != b.getBounds())
                return true;
            for (int py = 0; py < a.getHeight(); ++py)
                for (int px = 0; px < a.getWidth(); ++px)
                    if (a.getPixelAt (px, py) != b.getPixelAt (px, py))
                        return true;
            return false;
        }

        /** Opens the track menu on a row and clicks its item on the given line, until chosen() tells that the item
            took effect. A heavily loaded program may take a click for another (the menu closes without a choice,
            or never opens): then nothing was chosen, and the menu is opened again. */
        bool chooseFromTrackMenu (const juce::String& window, int row, int line, const juce::String& shot,
                                  const std::function<bool()>& chosen)
        {
            const juce::Rectangle<int> menuArea (listX + 10, rowY (row) + 5, 150, 40);

            for (int attempt = 0; attempt < 3; ++attempt)
            {
                if (clickAndWaitForChange (window, listX, rowY (row), menuArea, true))
                {
                    look (shot);
                    if (clickMenuItem (window, listX + 30, rowY (row) + menuItemHeight * line + menuItemHeight / 2)
                        && pollUntil (chosen, 10000))
                        return true;
                }

                if (chosen())
                    return true;

                if (! findWindows ("menu").isEmpty())
                    run ("xdotool key Escape");
                if (! waitForNoWindow ("menu"))
                    return false;
            }

            return false;
        }

        void look (const juce::String& name) { EXPECT_TRUE (screenshot (screenshotFile ("track-page-" + name))); }

        /** Waits until no window of the program other than the main window shows (the workers' progress
            windows have closed). */
        bool waitForWorkers()
        {
            return pollUntil (
                [&]
                {
                    for (auto* title :
                         { "Copying...", "Merging...", "Splitting...", "Applying filters...", "Resampling..." })
                    {
                        auto ids = findWindows (title);
                        ids.removeEmptyStrings();
                        if (! ids.isEmpty())
                            return false;
                    }
                    return true;
                });
        }
    };
}

//==============================================================================
TEST_F (TrackPageRun, PlayPauseSeekSplitRenameMergeAndNormalize)
{
    JackServer jack;
    ASSERT_TRUE (jack.pid.isNotEmpty()) << "the JACK server did not start";

    // Three tracks of a quiet tone, listed in a saved track list, and the JACK device in the settings.
    const auto folder = juce::File ("~/Music");
    ASSERT_TRUE (folder.createDirectory());
    const auto track1 = folder.getChildFile ("Track1.wav"), track2 = folder.getChildFile ("Track2.wav"),
               track3 = folder.getChildFile ("Track3.wav");
    ASSERT_TRUE (writeWav (track1, makeTone (2, 8 * 44100, 440.0, 44100.0, 0.3f), 44100.0));
    ASSERT_TRUE (writeWav (track2, makeTone (2, 3 * 44100, 440.0, 44100.0, 0.3f), 44100.0));
    ASSERT_TRUE (writeWav (track3, makeTone (2, 2 * 44100, 440.0, 44100.0, 0.3f), 44100.0));

    const auto list = juce::File ("~/Documents/Norvale/Sulcora/tracklist.sqx");
    ASSERT_TRUE (list.getParentDirectory().createDirectory());
    ASSERT_TRUE (list.replaceWithText (track1.getFullPathName() + "\r\n" + track2.getFullPathName() + "\r\n"
                                       + track3.getFullPathName() + "\r\n"));

    const auto settings = juce::File ("~/.config/Norvale/Sulcora.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
        "  <VALUE name=\"devicesettings\">\n"
        "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>\n"
        "  </VALUE>\n</PROPERTIES>\n"));

    juce::StringPairArray environment;
    environment.set ("JACK_DEFAULT_SERVER", jack.name);
    environment.set ("JACK_NO_START_SERVER", "1");
    environment.set ("JACK_NO_AUDIO_RESERVATION", "1");
    Program program (environment);
    const auto window = startAndFindWindow (program);
    ASSERT_TRUE (window.isNotEmpty());

    // "Encode files", Next: the track page, and the saved list loaded.
    ASSERT_TRUE (clickAndWaitForChange (window, encodeRadioX, encodeRadioY, { 180, 170, 120, 55 }));
    ASSERT_TRUE (clickForAlert (window, FrameButton::next, "Saved track list found"));
    ASSERT_TRUE (answerAlert ("Saved track list found", "Return"));
    ASSERT_TRUE (waitForName (window, pageTitle (5)));
    look ("1-loaded");

    // Play the first track: the time label runs.
    clickAt (window, listX, rowY (0));
    const juce::Rectangle<int> timeArea (sliderX, 212, sliderWidth, 20);
    ASSERT_TRUE (clickAndWaitForChange (window, playX, playY, timeArea)) << "nothing plays";
    const auto shown = windowImage (window).getClippedImage (timeArea);
    ASSERT_TRUE (pollUntil ([&] { return differs (windowImage (window).getClippedImage (timeArea), shown); }))
        << "the time label does not move";
    look ("2-playing");

    // Seek by clicking the slider at three quarters, then pause and split there.
    const juce::Point<int> barNearStart (sliderX + 5, 214), barBeyondTheSeek (sliderX + sliderWidth * 72 / 100, 214);
    clickAt (window, sliderX + sliderWidth * 3 / 4, sliderY);
    ASSERT_TRUE (pollUntil (
        [&]
        {
            const auto image = windowImage (window);
            return image.getPixelAt (barBeyondTheSeek.x, barBeyondTheSeek.y)
                   == image.getPixelAt (barNearStart.x, barNearStart.y);
        }))
        << "the slider's bar does not reach the click";
    const juce::Rectangle<int> playArea (10, 210, 75, 25);
    ASSERT_TRUE (clickAndWaitForChange (window, playX, playY, playArea));
    look ("3-paused");
    clickAt (window, splitX, splitY);
    const auto secondPart = folder.getChildFile ("Track1(2).wav");
    ASSERT_TRUE (pollUntil ([&] { return secondPart.existsAsFile(); })) << "no split";
    ASSERT_TRUE (waitForWorkers());
    const int firstFrames = framesOf (track1), secondFrames = framesOf (secondPart);
    EXPECT_EQ (firstFrames + secondFrames, 8 * 44100);
    EXPECT_GE (firstFrames, 6 * 44100) << "cut after the seek to three quarters";
    EXPECT_LT (firstFrames, 8 * 44100 - 4410);
    look ("4-split");

    // Right click on the second part, "rename track": it becomes Intro.wav.
    ASSERT_TRUE (
        chooseFromTrackMenu (window, 1, renameLine, "5-menu", [&] { return ! findWindows ("Rename Track").isEmpty(); }))
        << "no menu";
    const auto renameDialog = waitForWindow ("Rename Track");
    ASSERT_TRUE (renameDialog.isNotEmpty()) << "no rename dialog";
    // The editor, in the dialog's middle, takes the typing once the dialog has the focus.
    run ("xdotool windowfocus --sync " + renameDialog);
    clickAt (renameDialog, 150, 117);
    typeText ("Intro");
    look ("5-renaming");
    ASSERT_TRUE (answerAlert ("Rename Track", "Return"));
    const auto intro = folder.getChildFile ("Intro.wav");
    ASSERT_TRUE (pollUntil ([&] { return intro.existsAsFile(); })) << "no rename";
    EXPECT_FALSE (secondPart.exists());
    EXPECT_EQ (framesOf (intro), secondFrames);

    // Merge Intro with the next track: the frames add up, and in this mode the second file stays.
    const auto merged = [&] { return framesOf (intro) == secondFrames + 3 * 44100; };
    ASSERT_TRUE (chooseFromTrackMenu (
        window, 1, mergeLine, "6-menu",
        [&] { return merged() || ! findWindows ("Merging...").isEmpty() || ! findWindows ("Copying...").isEmpty(); }))
        << "no menu";
    ASSERT_TRUE (pollUntil (merged)) << "no merge";
    ASSERT_TRUE (waitForWorkers());
    EXPECT_TRUE (track2.existsAsFile());
    look ("6-merged");

    // Normalizer on the last row: Preview plays the processed copy, Apply writes it over the track.
    const juce::Rectangle<int> normalizerArea (245, 152, 90, 23);
    ASSERT_TRUE (clickAndWaitForChange (window, normalizerX, normalizerY, normalizerArea));
    ASSERT_TRUE (clickAndWaitForChange (window, listX, rowY (2), { 15, listY, 210, 4 * rowHeight }));
    ASSERT_TRUE (clickAndWaitForChange (window, playX, playY, timeArea)) << "no preview";
    ASSERT_TRUE (waitForWorkers());
    const auto previewShown = windowImage (window).getClippedImage (timeArea);
    ASSERT_TRUE (pollUntil ([&] { return differs (windowImage (window).getClippedImage (timeArea), previewShown); }))
        << "the preview does not play";
    look ("7-preview");
    ASSERT_TRUE (clickAndWaitForChange (window, stopX, stopY, timeArea));
    EXPECT_NEAR (peakOf (track3), 0.3f, 0.01f) << "Preview leaves the track alone";
    ASSERT_TRUE (clickAndWaitForChange (window, applyX, applyY, normalizerArea));
    ASSERT_TRUE (pollUntil ([&] { return std::abs (peakOf (track3) - 0.8f) < 0.01f; })) << peakOf (track3);
    ASSERT_TRUE (waitForWorkers());
    look ("8-applied");

    // Cancel, then "yes" to saving the list: the program ends, leaving the edited list.
    ASSERT_TRUE (clickForAlert (window, FrameButton::cancel, "Quit Sulcora"));
    ASSERT_TRUE (answerAlert ("Quit Sulcora", "Return"));
    EXPECT_EQ (program.exitCode(), 0);
    EXPECT_EQ (juce::StringArray::fromLines (list.loadFileAsString().trim()),
               juce::StringArray (track1.getFullPathName(), intro.getFullPathName(), track3.getFullPathName()));
}
