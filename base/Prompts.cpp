#include "Prompts.h"

namespace
{
    std::atomic<Prompts*> installedHandler { nullptr };
}

Prompts& Prompts::get()
{
    if (auto* handler = installedHandler.load())
        return *handler;

    static JucePrompts production;
    return production;
}

void Prompts::setHandler (Prompts* handler)
{
    installedHandler = handler;
}

//==============================================================================
juce::MessageBoxIconType JucePrompts::toJuceIcon (Icon icon)
{
    switch (icon)
    {
        case Icon::info:
            return juce::MessageBoxIconType::InfoIcon;
        case Icon::warning:
            return juce::MessageBoxIconType::WarningIcon;
        case Icon::question:
            return juce::MessageBoxIconType::QuestionIcon;
        case Icon::none:
            break;
    }
    return juce::MessageBoxIconType::NoIcon;
}

void JucePrompts::showMessage (Icon icon, const juce::String& title, const juce::String& text,
                               const juce::String& button)
{
    juce::AlertWindow::showMessageBox (toJuceIcon (icon), title, text, button);
}

void JucePrompts::showMessageWithLink (Icon icon, const juce::String& title, const juce::String& text,
                                       const juce::String& linkText, const juce::URL& address,
                                       const juce::String& button)
{
    // The link first, then the text, then the button (Return), in the order added.
    juce::AlertWindow window (title, {}, toJuceIcon (icon));
    juce::HyperlinkButton link (linkText, address);
    link.setSize (200, 24);
    window.addCustomComponent (&link);
    window.addTextBlock (text);
    window.addButton (button, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.runModalLoop();
}

bool JucePrompts::showOkCancel (Icon icon, const juce::String& title, const juce::String& text,
                                const juce::String& button1, const juce::String& button2)
{
    return juce::AlertWindow::showOkCancelBox (toJuceIcon (icon), title, text, button1, button2);
}

int JucePrompts::showYesNoCancel (Icon icon, const juce::String& title, const juce::String& text,
                                  const juce::String& button1, const juce::String& button2, const juce::String& button3)
{
    return juce::AlertWindow::showYesNoCancelBox (toJuceIcon (icon), title, text, button1, button2, button3);
}

juce::File JucePrompts::chooseFileToSave (const juce::String& title, const juce::File& start,
                                          const juce::String& patterns, bool warnAboutOverwriting)
{
    juce::FileChooser chooser (title, start, patterns);
    return chooser.browseForFileToSave (warnAboutOverwriting) ? chooser.getResult() : juce::File();
}

juce::File JucePrompts::chooseFileToOpen (const juce::String& title, const juce::File& start,
                                          const juce::String& patterns)
{
    juce::FileChooser chooser (title, start, patterns);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}

juce::Array<juce::File> JucePrompts::chooseFilesToOpen (const juce::String& title, const juce::File& start,
                                                        const juce::String& patterns)
{
    juce::FileChooser chooser (title, start, patterns);
    return chooser.browseForMultipleFilesToOpen() ? chooser.getResults() : juce::Array<juce::File>();
}

juce::File JucePrompts::chooseDirectory (const juce::String& title, const juce::File& start)
{
    juce::FileChooser chooser (title, start);
    return chooser.browseForDirectory() ? chooser.getResult() : juce::File();
}

int JucePrompts::showMenu (const juce::PopupMenu& menu)
{
    auto copy = menu;
    return copy.show();
}

bool JucePrompts::askForText (Icon icon, const juce::String& title, const juce::String& message,
                              const juce::String& editorName, const juce::String& editorLabel, juce::String& text)
{
    juce::AlertWindow window (title, message, toJuceIcon (icon));
    window.addTextEditor (editorName, text, editorLabel, false);
    window.addButton ("cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window.addButton ("ok", 1, juce::KeyPress (juce::KeyPress::returnKey));

    if (window.runModalLoop() == 0)
        return false;

    text = window.getTextEditorContents (editorName);
    return true;
}

//==============================================================================
void showErrorMessage (const juce::String& message, Prompts& prompts)
{
    prompts.showMessage (Prompts::Icon::warning, "Sulcora : Error", message, "ok");
}

void showErrorMessage (const juce::String& message)
{
    auto show = [message] { showErrorMessage (message, Prompts::get()); };

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        show();
        return;
    }

    // Shown on the message thread while this thread waits. A worker that is asked to exit stops waiting (the box
    // stays up until the user closes it), so a Cancel that waits for the worker never waits for the box.
    auto closed = std::make_shared<juce::WaitableEvent>();

    if (! juce::MessageManager::callAsync (
            [show, closed]
            {
                show();
                closed->signal();
            }))
        return;

    auto* thread = juce::Thread::getCurrentThread();

    while (! closed->wait (50))
        if (thread != nullptr && thread->threadShouldExit())
            return;
}

juce::String textWithReason (const juce::String& text, const juce::String& reason)
{
    return reason.isEmpty() ? text : text + "\n" + reason;
}
