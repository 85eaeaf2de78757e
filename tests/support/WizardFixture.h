#pragma once

#include "support/TestSupport.h"
#include "app/AppModel.h"
#include "ui/WizardFrame.h"
#include "ui/pages/Page.h"

namespace testing_support
{
    /** A wizard frame in a real window, with quitting recorded instead of ending the test's message loop. */
    struct Wizard
    {
        Wizard()
        {
            window.setUsingNativeTitleBar (true);
            frame = new WizardFrame (&window);
            window.setContentOwned (frame, false);
            frame->onQuit = [this] { ++quits; };
        }

        ~Wizard() { window.clearContentComponent(); }

        AppModel& model() { return frame->getModel(); }
        void click (juce::Button& b) { frame->buttonClicked (&b); }
        void next() { click (frame->getNextButton()); }
        void back() { click (frame->getBackButton()); }
        void cancel() { click (frame->getCancelButton()); }
        void help() { click (frame->getHelpButton()); }
        juce::String title() const { return window.getName(); }

        /** The index of the one visible page (-1 when none; a test failure when more than one shows). */
        int visiblePage() const
        {
            int visible = -1;
            for (int i = 0; i < wizardPages.size(); ++i)
                if (wizardPages[i]->isVisible())
                {
                    EXPECT_EQ (visible, -1) << "more than one page visible";
                    visible = i;
                }
            return visible;
        }

        /** A WAV file in the temporary folder, listed as a track. */
        juce::File addTrack (const juce::String& name, bool createdByProgram = true)
        {
            auto f = temp.file (name);
            EXPECT_TRUE (writeWav (f, makeTone (2, 441, 440.0, 44100.0), 44100.0));
            model().addTrack (f.getFullPathName(), OutputFormat::wav, createdByProgram);
            return f;
        }

        juce::DocumentWindow window { "test", juce::Colours::lightgrey, 0, true };
        WizardFrame* frame = nullptr;
        int quits = 0;
        TempFolder temp;
    };
}
