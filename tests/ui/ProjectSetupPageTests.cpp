// The first two pages of the "Rip Vinyls" road: project type, and capture setup with the device dialog.
#include "support/PageTestHelpers.h"
#include "app/AppModel.h"
#include "support/TestAudioDevice.h"
#include "ui/pages/ProjectPage.h"
#include "ui/pages/SetupPage.h"

using namespace testing_support;

namespace
{
    using RipPages = FreshSettingsTest;
}

//==============================================================================
TEST_F (RipPages, ProjectPageTypeFollowsTheRadioButtonThatIsOn)
{
    AppModel model;
    ProjectPage page (&model);
    // The layout is checked by child name, so the names given to the components are part of what
    // this test fixes, as are their bounds.
    expectLayout (page, { { "homeLabel", 0, { 40, 70, 360, 50 } },
                          { "projectType", 0, { 60, 130, 320, 50 } },
                          { "Rip Vinyls", 0, { 180, 170, 80, 25 } },
                          { "Encode files", 0, { 180, 200, 120, 25 } } });

    auto& rip = *findChild<juce::ToggleButton> (page, "Rip Vinyls");
    auto& encode = *findChild<juce::ToggleButton> (page, "Encode files");
    EXPECT_EQ (findChild<juce::Label> (page, "homeLabel")->getText(),
               "Welcome to the Sulcora Wizard which will guide you through the ripping process.");
    EXPECT_TRUE (findChild<juce::Label> (page, "homeLabel")->getFont().isBold());
    EXPECT_EQ (findChild<juce::Label> (page, "projectType")->getText(), "What do you want to do ?");
    EXPECT_TRUE (rip.getToggleState());
    EXPECT_FALSE (encode.getToggleState());
    EXPECT_EQ (model.getProjectType(), ProjectType::ripVinyls);

    // Each button is also clicked while it is already on. A plain toggle would go off at the
    // second click; a radio button stays on and the project type stays with it.
    const struct
    {
        juce::ToggleButton& button;
        int type;
    } clicks[] = { { encode, ProjectType::encodeFiles },
                   { encode, ProjectType::encodeFiles },
                   { rip, ProjectType::ripVinyls },
                   { rip, ProjectType::ripVinyls },
                   { encode, ProjectType::encodeFiles } };

    for (auto& c : clicks)
    {
        SCOPED_TRACE (c.button.getName());
        click (c.button);
        EXPECT_TRUE (c.button.getToggleState());
        // Two bools that differ mean one is on and the other off, which catches both "none" and
        // "both".
        EXPECT_NE (rip.getToggleState(), encode.getToggleState()) << "exactly one is on";
        EXPECT_EQ (model.getProjectType(), c.type);
    }
}

//==============================================================================
TEST_F (RipPages, SetupPageLayoutAndThePreampSettingAtStart)
{
    for (bool preamp : { false, true })
    {
        SCOPED_TRACE (preamp ? "preamp" : "no preamp");
        juce::StringPairArray settings;
        settings.set ("preamp", preamp ? "1" : "0");
        // The settings have to be written before the model is built, because the page takes its
        // initial toggle state from what the model read at its start.
        writeSettings (settings);
        AppModel model;
        SetupPage page (&model);
        expectLayout (page, { { "group", 0, { 80, 120, 280, 190 } },
                              { "folderLabel", 0, { 103, 130, 240, 45 } },
                              { "", 0, { 110, 170, 200, 20 } },
                              { "...", 0, { 315, 170, 25, 20 } },
                              { "Audio device options", 0, { 140, 210, 150, 22 } },
                              { "preAmpLabel", 0, { 133, 235, 200, 40 } },
                              { "yes", 0, { 175, 270, 50, 23 } },
                              { "no", 0, { 225, 270, 50, 23 } } });

        // The folder editor has an empty name, so it is looked up by "" here and in the layout
        // above.
        auto& editor = *findChild<juce::TextEditor> (page, "");
        EXPECT_TRUE (editor.isReadOnly());
        EXPECT_EQ (editor.getText(), model.getRootDir());
        EXPECT_EQ (findChild<juce::ToggleButton> (page, "yes")->getToggleState(), preamp);
        EXPECT_EQ (findChild<juce::ToggleButton> (page, "no")->getToggleState(), ! preamp);
        EXPECT_EQ (model.getPreamp(), preamp);
        EXPECT_EQ (findChild<juce::Button> (page, "...")->getTooltip(),
                   "Browse to select the directory in which capture files will be saved");
        // The answers work in reverse: a phono preamp already applies the RIAA curve, so "yes"
        // turns the emulation off and "no" turns it on.
        EXPECT_EQ (findChild<juce::Button> (page, "yes")->getTooltip(), "Click here to disable the RIAA emulation");
        EXPECT_EQ (findChild<juce::Button> (page, "no")->getTooltip(), "Click here to enable the RIAA emulation");
        EXPECT_EQ (findChild<juce::Label> (page, "preAmpLabel")->getText(), "Do you use a phono preAmp?");
    }
}

TEST_F (RipPages, SetupPageFolderChooserChosenOrCancelled)
{
    TempFolder temp;
    AppModel model;
    SetupPage page (&model);
    auto& editor = *findChild<juce::TextEditor> (page, "");
    auto& browse = *findChild<juce::Button> (page, "...");
    // The folder before any choice is kept, as both the expected start of the first chooser and
    // the value a cancel must leave behind.
    const auto start = model.getRootDir();
    const auto chosen = temp.folder.getChildFile ("captures");
    ASSERT_TRUE (chosen.createDirectory());

    {
        SCOPED_TRACE ("cancelled");
        ScriptedPrompts prompts;
        // An empty file stands for a cancelled chooser. Nothing may change then, and "rootdir"
        // must not even be stored with its old value.
        prompts.answerFile ({});
        click (browse);
        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].kind, "folder");
        EXPECT_EQ (prompts.records[0].title, "Please select the capture destination");
        EXPECT_EQ (prompts.records[0].start, juce::File (start));
        EXPECT_EQ (editor.getText(), start);
        EXPECT_EQ (model.getRootDir(), start);
        EXPECT_EQ (model.getDestDir(), start);
        EXPECT_FALSE (model.getSettings().containsKey ("rootdir"));
    }
    {
        SCOPED_TRACE ("chosen");
        ScriptedPrompts prompts;
        // The destination is first moved away from the root folder. Otherwise the check below
        // could not tell whether choosing a folder resets the destination as well or whether it
        // merely still matched the root.
        model.setDestDir (temp.folder.getChildFile ("an album folder").getFullPathName());
        prompts.answerFile (chosen);
        click (browse);
        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (editor.getText(), chosen.getFullPathName());
        EXPECT_EQ (model.getRootDir(), chosen.getFullPathName());
        EXPECT_EQ (model.getDestDir(), chosen.getFullPathName());
        EXPECT_EQ (model.getSettings().getValue ("rootdir"), chosen.getFullPathName());
    }
    {
        SCOPED_TRACE ("the next chooser starts at the chosen folder");
        // Each block has its own prompts object, so the record count starts at zero again and
        // exactly one chooser per click can be checked.
        ScriptedPrompts prompts;
        prompts.answerFile ({});
        click (browse);
        ASSERT_EQ (prompts.records.size(), 1u);
        EXPECT_EQ (prompts.records[0].start, chosen);
    }
}

TEST_F (RipPages, SetupPagePreampTogglesAreStored)
{
    AppModel model;
    SetupPage page (&model);
    auto& yes = *findChild<juce::ToggleButton> (page, "yes");
    auto& no = *findChild<juce::ToggleButton> (page, "no");

    // Repeated clicks on "yes" must leave it on, and the later changes check that the stored value
    // follows in both directions.
    const struct
    {
        juce::ToggleButton& button;
        bool preamp;
    } clicks[] = { { yes, true }, { yes, true }, { no, false }, { yes, true }, { no, false } };

    for (auto& c : clicks)
    {
        SCOPED_TRACE (c.button.getName());
        click (c.button);
        EXPECT_TRUE (c.button.getToggleState());
        EXPECT_NE (yes.getToggleState(), no.getToggleState());
        EXPECT_EQ (model.getPreamp(), c.preamp);
        // The fallback is the opposite of the expected value, so a missing key fails the check.
        // After a click on "yes" the fallback is false, and only a stored true gives true.
        EXPECT_EQ (model.getSettings().getBoolValue ("preamp", ! c.preamp), c.preamp);
    }
}

namespace
{
    /** Waits, from inside the dialog's modal loop, for the modal dialog window and hands it to the test. */
    struct DialogWatcher : private juce::Timer
    {
        // The timer starts right away, so the watcher has to be created before the click that
        // opens the dialog: that click does not return until the dialog has closed.
        explicit DialogWatcher (std::function<void (juce::DialogWindow&)> onDialog) : handle (std::move (onDialog))
        {
            startTimer (20);
        }

        void timerCallback() override
        {
            // Ticks that come before the dialog is up do nothing: the cast gives null both for no
            // modal component and for one of another type.
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent()))
            {
                // The timer stops before the handler runs, so the handler is called once per
                // watcher, even if it lets further messages through or the dialog takes a moment
                // to close.
                stopTimer();
                ++seen;
                handle (*dialog);
            }
        }

        std::function<void (juce::DialogWindow&)> handle;
        // Lets the test tell a dialog that was handled from one that never appeared, since the
        // expectations in the handler would silently be skipped in the second case.
        int seen = 0;
    };
}

TEST_F (RipPages, DeviceDialogStoresTheDeviceStateHoweverItIsClosed)
{
    AppModel model;
    // A test device with a 512-sample buffer replaces real hardware, so the sizes stored below do
    // not depend on the machine.
    ASSERT_NE (installTestDevice (model.getDeviceManager(), { 2, 2, 44100.0, 512 }), nullptr);
    SetupPage page (&model);
    page.setSize (435, 345);
    auto& devices = *findChild<juce::Button> (page, "Audio device options");
    EXPECT_EQ (devices.getTooltip(), "Select audio device to use for capture");
    auto& settings = model.getSettings();

    // The cases run in order on the same page and device manager, so a buffer size set in one is
    // still in force when the next begins: the third case changes 256 to 128. The case without a
    // change must therefore come first, while the size is still 512.
    const struct
    {
        const char* how;
        int newBufferSize; // 0: nothing is changed in the dialog
        int storedBufferSize;
    } cases[] = { { "Escape without a change", 0, 512 }, // the device's default size, which the state leaves out
                  { "close button after a change", 256, 256 },
                  { "Escape after a change", 128, 128 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // Without this, the state stored by the previous case could pass for the one this case
        // should store.
        settings.removeValue ("devicesettings");

        // Runs while the click below is still waiting in the modal loop. Capturing by reference is
        // fine because the watcher lives only as long as this pass of the loop.
        DialogWatcher watcher (
            [&] (juce::DialogWindow& dialog)
            {
                EXPECT_EQ (dialog.getName(), "Devices");
                EXPECT_EQ (dialog.getContentComponent(), &page.getDeviceSelector()) << "the same panel every time";
                EXPECT_TRUE (page.getDeviceSelector().isVisible());
                EXPECT_FALSE (dialog.isResizable());
                EXPECT_EQ (dialog.getBackgroundColour(), juce::Colours::lightgrey);

                if (c.newBufferSize != 0)
                {
                    // The current setup is read first and only its buffer size replaced, so the
                    // other device choices stay as they are. setAudioDeviceSetup returns an error
                    // text, which is empty on success.
                    auto setup = model.getDeviceManager().getAudioDeviceSetup();
                    setup.bufferSize = c.newBufferSize;
                    EXPECT_TRUE (model.getDeviceManager().setAudioDeviceSetup (setup, true).isEmpty());
                }

                // Both ways of closing must store the state. keyPressed is called through its
                // public declaration in Component; being virtual, it still runs the dialog's own
                // handling of the key.
                if (juce::String (c.how).startsWith ("Escape"))
                    static_cast<juce::Component&> (dialog).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                else
                    dialog.userTriedToCloseWindow();
            });

        click (devices);

        // The click has returned, so the modal loop is over and the handler must have run exactly
        // once.
        EXPECT_EQ (watcher.seen, 1);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        // The page owns the panel and shows it again in the next case, so the dialog must only
        // borrow it, not delete it or keep it as a child.
        EXPECT_EQ (page.getDeviceSelector().getParentComponent(), nullptr) << "the dialog gives the panel back";
        const auto state = settings.getXmlValue ("devicesettings");
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->getStringAttribute ("deviceType"), "Test");
        // The fallback of 512 covers the first case, where the attribute is absent. In the others
        // a missing attribute would also read as 512 and fail against 256 or 128.
        EXPECT_EQ (state->getIntAttribute ("audioDeviceBufferSize", 512), c.storedBufferSize);
    }
}
