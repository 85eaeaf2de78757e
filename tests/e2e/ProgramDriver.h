#pragma once

// Drives the real program under the test display the way a user would: xdotool clicks and keys at window
// coordinates, window titles to tell the page, ImageMagick screenshots of the display.
#include "support/TestSupport.h"
#include <sys/types.h>

namespace program_driver
{
    /** The time the helpers wait for a window, a title or an exit unless told otherwise. */
    constexpr int timeoutMs = 20000;

    /** The program built beside the test binary. */
    juce::File programFile();

    /** Runs a shell command; its standard output, trimmed. */
    juce::String run (const juce::String& command);

    /** Polls the condition every 100 ms until it holds or the time is up.

        Every half second of waiting it moves the pointer one pixel and back, as a hand on the mouse always does.
        JUCE 7 on X11 can leave input events in Xlib's queue when a call on the message thread reads the
        connection just as they arrive; the event loop, which waits on the socket, sees them only when the next
        event comes in. A synthetic click, key or close request with a still pointer could otherwise wait there
        for good. */
    bool pollUntil (std::function<bool()> condition, int ms = timeoutMs);

    //==============================================================================
    /** The ids of the visible windows whose name matches the regular expression (anchored at both ends). */
    juce::StringArray findWindows (const juce::String& namePattern);
    /** Polls until a window of that name shows; its id, or "" after the timeout. */
    juce::String waitForWindow (const juce::String& name, int ms = timeoutMs);
    bool waitForNoWindow (const juce::String& name, int ms = timeoutMs);
    juce::String windowName (const juce::String& window);
    bool waitForName (const juce::String& window, const juce::String& name, int ms = timeoutMs);

    //==============================================================================
    /** Moves the pointer to the point of the window's client area and clicks the left button there. */
    void clickAt (const juce::String& window, int x, int y);
    /** The same with the right button. */
    void rightClickAt (const juce::String& window, int x, int y);
    /** Types the text with the keyboard into whatever has the focus. */
    void typeText (const juce::String& text);
    /** Clicks into the text field at the point of the window and types the text there. */
    void typeInto (const juce::String& window, int x, int y, const juce::String& text);
    /** Presses keys by their X names ("Return", "Escape", "ctrl+a", "BackSpace"...). */
    void pressKeys (const juce::String& keys);

    /** The buttons of the wizard frame in its 435 x 380 client area: x of each, all at y 350, 70 x 25. */
    enum class FrameButton
    {
        back = 86,
        help = 156,
        cancel = 258,
        next = 344
    };

    void click (const juce::String& window, FrameButton button);

    /** Clicks at the point and waits for the window to take the title; false when it does not. */
    bool clickForTitle (const juce::String& window, int x, int y, const juce::String& title);
    bool clickForTitle (const juce::String& window, FrameButton button, const juce::String& title);
    /** Clicks at the point and waits for an alert of that title. */
    bool clickForAlert (const juce::String& window, int x, int y, const juce::String& title);
    bool clickForAlert (const juce::String& window, FrameButton button, const juce::String& title);

    /** Answers the alert window of that title with a key (Return: its first button, Escape: cancel) and waits for
        it to go. */
    bool answerAlert (const juce::String& title, const juce::String& key);
    /** Clicks the item at the point of the window in the open popup menu and waits for the menu to close;
        false when no menu is open or it does not close. */
    bool clickMenuItem (const juce::String& window, int x, int y);

    /** Drops the files on the window at the point of its client area, as a file manager does: an XDND drag of a
        "text/uri-list" from a window of this process. True once the program has taken the drop (it sent
        XdndFinished). */
    bool dropFiles (const juce::String& window, int x, int y, const juce::StringArray& paths);

    //==============================================================================
    /** Takes a screenshot of the whole display into the PNG file; true when the file was written. */
    bool screenshot (const juce::File& png);
    /** A picture of the window as the display shows it now, in window coordinates; invalid when it cannot be
        taken. */
    juce::Image windowImage (const juce::String& window);
    /** Where screenshots go: $SULCORA_SCREENSHOT_DIR when set (so that they outlive the test's scratch
        folder), else the temporary folder. */
    juce::File screenshotFile (const juce::String& name);

    //==============================================================================
    /** A connection to the display that lives through the test: it keeps the server from resetting (and
        forgetting the window-protocol atoms) between programs, and sends close requests as a window manager
        would. */
    struct TestDisplay
    {
        TestDisplay();
        ~TestDisplay();

        bool isOpen() const { return display != nullptr; }
        void requestClose (const juce::String& windowId);

        void* display = nullptr; // an Xlib Display
    };

    /** The program, started with the test's HOME (tests/run-test gives each test binary a fresh one) and the
        extra environment given; the executable given runs a copy of the program from another folder. Its own
        process (not JUCE's ChildProcess, which reports a crash as exit code 0), so that a crash shows as 128 + the
        signal. Its standard output is discarded; its error output goes to a file that the test prints when the
        program ends with another code than 0 (a crash, a sanitizer's report). Killed when the object goes while it
        still runs. */
    struct Program
    {
        explicit Program (const juce::StringPairArray& environment = {}, const juce::File& executable = programFile());
        ~Program();

        /** The exit code, or -1 when it is still running after the time given. */
        int exitCode (int ms = timeoutMs);
        /** Starts the program (again, once the last start has ended). */
        void launch();

        juce::StringPairArray environment;
        juce::File executable;
        juce::File errorOutput;
        pid_t pid = -1;
        bool started = false;
        int status = -1;
    };

    /** The title of the wizard's first page. */
    const juce::String firstPage = "Sulcora -- Page 1 / 7";
    /** The title of page n (1 to 7). */
    juce::String pageTitle (int n);

    /** A test that drives the program: it holds the display connection and waits for any other copy of the
        program on this machine to end first (the single-instance lock is machine-wide). */
    struct ProgramRun : public ::testing::Test
    {
        void SetUp() override;

        /** Waits for the program's first page; the window id ("" after a failed check). A start that lost the
            single-instance lock to a copy started elsewhere is made again once that copy has ended. */
        juce::String startAndFindWindow (Program& program);

        TestDisplay display;
        /** Held from the start of the test to its end: the end-to-end tests of every build and test run on this
            machine take turns, so that their programs never meet at the single-instance lock. */
        juce::InterProcessLock turn { "sulcora-end-to-end-test" };
        static constexpr int turnTimeoutMs = 600000;
    };
}
