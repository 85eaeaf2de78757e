#pragma once

#include <JuceHeader.h>

/** Every modal question and notice of the program goes through this interface. The production form shows the
    JUCE alert windows, file choosers and menus; tests install a scripted form that answers and records them. */
class Prompts
{
public:
    enum class Icon
    {
        none,
        info,
        warning,
        question
    };

    virtual ~Prompts() = default;

    /** A notice with one button. */
    virtual void showMessage (Icon icon, const juce::String& title, const juce::String& text,
                              const juce::String& button) = 0;
    /** A notice with a link above its text (linkText, opening address in the web browser) and one button. */
    virtual void showMessageWithLink (Icon icon, const juce::String& title, const juce::String& text,
                                      const juce::String& linkText, const juce::URL& address,
                                      const juce::String& button) = 0;
    /** Two buttons: true for the first ("ok"), false for the second ("cancel"). */
    virtual bool showOkCancel (Icon icon, const juce::String& title, const juce::String& text,
                               const juce::String& button1, const juce::String& button2) = 0;
    /** Three buttons: 1 for the first ("yes"), 2 for the second ("no"), 0 for the third ("cancel"). */
    virtual int showYesNoCancel (Icon icon, const juce::String& title, const juce::String& text,
                                 const juce::String& button1, const juce::String& button2,
                                 const juce::String& button3) = 0;

    /** File dialogs: an empty File (or an empty array) when the user cancels. */
    virtual juce::File chooseFileToSave (const juce::String& title, const juce::File& start,
                                         const juce::String& patterns, bool warnAboutOverwriting) = 0;
    virtual juce::File chooseFileToOpen (const juce::String& title, const juce::File& start,
                                         const juce::String& patterns) = 0;
    virtual juce::Array<juce::File> chooseFilesToOpen (const juce::String& title, const juce::File& start,
                                                       const juce::String& patterns) = 0;
    virtual juce::File chooseDirectory (const juce::String& title, const juce::File& start) = 0;

    /** Shows a popup menu at the mouse; returns the chosen item id or 0. */
    virtual int showMenu (const juce::PopupMenu& menu) = 0;

    /** A question with one text editor (named editorName, labelled editorLabel, holding text at first) and the
        buttons "cancel" (Escape) and "ok" (Return). True for ok, with the editor's text in text. */
    virtual bool askForText (Icon icon, const juce::String& title, const juce::String& message,
                             const juce::String& editorName, const juce::String& editorLabel, juce::String& text) = 0;

    //==============================================================================
    /** The handler in use: the production one unless a test installed its own. */
    static Prompts& get();
    /** Installs a handler (nullptr restores the production one); the caller keeps ownership. */
    static void setHandler (Prompts* handler);
};

/** The production form: JUCE's modal windows. */
class JucePrompts : public Prompts
{
public:
    void showMessage (Icon, const juce::String&, const juce::String&, const juce::String&) override;
    void showMessageWithLink (Icon, const juce::String&, const juce::String&, const juce::String&, const juce::URL&,
                              const juce::String&) override;
    bool showOkCancel (Icon, const juce::String&, const juce::String&, const juce::String&,
                       const juce::String&) override;
    int showYesNoCancel (Icon, const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                         const juce::String&) override;
    juce::File chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, bool) override;
    juce::File chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&) override;
    juce::Array<juce::File> chooseFilesToOpen (const juce::String&, const juce::File&, const juce::String&) override;
    juce::File chooseDirectory (const juce::String&, const juce::File&) override;
    int showMenu (const juce::PopupMenu&) override;
    bool askForText (Icon, const juce::String&, const juce::String&, const juce::String&, const juce::String&,
                     juce::String&) override;

    static juce::MessageBoxIconType toJuceIcon (Icon icon);
};

/** The shared warning box "Sulcora : Error" with one "ok" button. From another thread it is shown on the message
    thread and the caller waits until it is closed, or until its juce::Thread is asked to exit. */
void showErrorMessage (const juce::String& message);
/** The same box through the given prompt handler, on the message thread. */
void showErrorMessage (const juce::String& message, Prompts& prompts);

/** The text of a failure with the reason for it on the line below (the text alone when there is no reason): how a
    box names the cause of a failure to the user. */
juce::String textWithReason (const juce::String& text, const juce::String& reason);
