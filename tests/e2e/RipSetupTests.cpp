// End to end: the first three pages of the "Rip Vinyls" road in the real program, driven by clicks, keys and
// dropped files: the capture folder, the preamplifier, the device dialog, the album data with both covers and the
// album folder made on Next.
#include "ProgramDriver.h"
#include "support/PageTestHelpers.h"

using namespace program_driver;
using namespace testing_support;

namespace
{
    // Controls of the pages, in the window's client area (the centres of the bounds the pages give them).
    constexpr int ripX = 200, ripY = 182, encodeX = 200, encodeY = 212; // project page
    constexpr int browseX = 327, browseY = 180, devicesX = 215, devicesY = 221; // capture-setup page
    constexpr int preampYesX = 190, preampNoX = 240, preampY = 281;
    constexpr int albumX = 250, albumY = 176, artistX = 250, artistY = 206; // album page
    constexpr int frontX = 140, backX = 260, coverY = 115; // the thumbnails' centres

    // JUCE's file dialog (600 x 500): its file name box and the button that takes the choice.
    constexpr int dialogNameX = 323, dialogNameY = 437, dialogOkX = 543, dialogOkY = 475;
    // The device panel's type box, in the dialog's client area.
    constexpr int deviceTypeX = 320, deviceTypeY = 26;

    void takeScreenshot (const juce::String& name)
    {
        EXPECT_TRUE (screenshot (screenshotFile (name))) << name;
    }

    bool waitForSetting (const juce::String& key, const juce::String& value)
    {
        return pollUntil ([&] { return readSettings()[key] == value; });
    }

    /** True once the window shows that colour at the point. */
    bool waitForPixel (const juce::String& window, int x, int y, juce::Colour colour)
    {
        return pollUntil (
            [&]
            {
                const auto image = windowImage (window);
                return image.isValid() && looksLike (image.getPixelAt (x, y), colour, 8);
            });
    }
}

TEST_F (ProgramRun, RipRoadSetupAndAlbumPages)
{
    ASSERT_TRUE (inScratchHome());
    removeSettingsAndSavedList();
    TempFolder temp;
    const auto captures = temp.file ("captures");
    ASSERT_TRUE (captures.createDirectory());
    const auto front = writeImage (temp.file ("front.png"), 40, 40, juce::Colours::red);
    const auto back = writeImage (temp.file ("back.jpg"), 40, 40, juce::Colours::blue);

    Program program;
    const auto window = startAndFindWindow (program);
    ASSERT_TRUE (window.isNotEmpty());

    // Project page: the radio pair; Rip Vinyls leads to the capture-setup page.
    clickAt (window, encodeX, encodeY);
    clickAt (window, ripX, ripY);
    takeScreenshot ("rip-setup-1-project-page");
    ASSERT_TRUE (clickForTitle (window, FrameButton::next, pageTitle (2)));

    // Capture-setup page: the folder chooser, the preamplifier pair, the device dialog.
    clickAt (window, browseX, browseY);
    const auto chooser = waitForWindow ("Please select the capture destination");
    ASSERT_TRUE (chooser.isNotEmpty());
    clickAt (chooser, dialogNameX, dialogNameY);
    typeText (captures.getFullPathName());
    pressKeys ("Return");
    clickAt (chooser, dialogOkX, dialogOkY);
    ASSERT_TRUE (waitForNoWindow ("Please select the capture destination"));
    EXPECT_TRUE (waitForSetting ("rootdir", captures.getFullPathName()));

    clickAt (window, preampYesX, preampY);
    EXPECT_TRUE (waitForSetting ("preamp", "1"));
    clickAt (window, preampNoX, preampY);
    EXPECT_TRUE (waitForSetting ("preamp", "0"));
    takeScreenshot ("rip-setup-2-setup-page");

    clickAt (window, devicesX, devicesY);
    const auto devices = waitForWindow ("Devices");
    ASSERT_TRUE (devices.isNotEmpty());
    // The first type in the panel's list (ALSA) chosen, then the dialog closed with Escape.
    clickAt (devices, deviceTypeX, deviceTypeY);
    ASSERT_TRUE (waitForWindow ("menu").isNotEmpty());
    pressKeys ("Down Return");
    ASSERT_TRUE (waitForNoWindow ("menu"));
    takeScreenshot ("rip-setup-3-device-dialog");
    run ("xdotool key --window " + devices + " Escape");
    ASSERT_TRUE (waitForNoWindow ("Devices"));
    EXPECT_TRUE (pollUntil ([] { return readSettings()["devicesettings"].contains ("deviceType=\"ALSA\""); }))
        << readSettings()["devicesettings"];

    // Album page: two editors typed, the covers dropped left and right of x 200.
    ASSERT_TRUE (clickForTitle (window, FrameButton::next, pageTitle (3)));
    clickAt (window, albumX, albumY);
    typeText ("Live");
    clickAt (window, artistX, artistY);
    typeText ("Band");
    ASSERT_TRUE (dropFiles (window, 150, 100, { front.getFullPathName() }));
    ASSERT_TRUE (dropFiles (window, 250, 100, { back.getFullPathName() }));
    EXPECT_TRUE (waitForPixel (window, frontX, coverY, juce::Colours::red));
    EXPECT_TRUE (waitForPixel (window, backX, coverY, juce::Colours::blue));
    takeScreenshot ("rip-setup-4-album-page");

    // Next: the album folder is offered and made in the capture folder.
    ASSERT_TRUE (clickForAlert (window, FrameButton::next, "Album directory"));
    takeScreenshot ("rip-setup-5-album-folder-question");
    ASSERT_TRUE (answerAlert ("Album directory", "Return")); // "yes"
    ASSERT_TRUE (waitForName (window, pageTitle (4)));
    EXPECT_TRUE (captures.getChildFile ("Band - Live").isDirectory());

    ASSERT_TRUE (clickForAlert (window, FrameButton::cancel, "Quit Sulcora"));
    EXPECT_TRUE (answerAlert ("Quit Sulcora", "Return"));
    EXPECT_EQ (program.exitCode(), 0);
}
