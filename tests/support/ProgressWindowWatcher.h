#pragma once

#include <JuceHeader.h>

namespace testing_support
{
    /** Watches the desktop while a worker or a question runs modally: notes the titles, buttons and progress bars
        of the alert windows it sees and, when told to, presses a button once (in any window, or only in the one
        with the given title). */
    struct ProgressWindowWatcher : private juce::Timer
    {
        explicit ProgressWindowWatcher (bool pressCancel = false)
        {
            if (pressCancel)
                buttonToPress = "Cancel";

            startTimer (2);
        }

        ~ProgressWindowWatcher() override { stopTimer(); }

        bool seen() const { return ! titles.isEmpty(); }

        juce::String buttonToPress, pressInWindow;
        bool pressed = false, hasProgressBar = false;
        juce::StringArray titles, buttons;

    private:
        void timerCallback() override
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            {
                auto* window = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));

                if (window == nullptr || ! window->isVisible())
                    continue;

                titles.addIfNotAlreadyThere (window->getName());

                for (auto* child : window->getChildren())
                {
                    hasProgressBar = hasProgressBar || dynamic_cast<juce::ProgressBar*> (child) != nullptr;

                    if (auto* button = dynamic_cast<juce::Button*> (child))
                    {
                        buttons.addIfNotAlreadyThere (button->getButtonText());

                        if (! pressed && buttonToPress.isNotEmpty() && button->getButtonText() == buttonToPress
                            && (pressInWindow.isEmpty() || window->getName() == pressInWindow))
                        {
                            pressed = true;
                            button->triggerClick();
                        }
                    }
                }
            }
        }
    };
}
