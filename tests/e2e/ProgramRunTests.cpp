// End to end: the real program under the test display, driven with xdotool like a user would.
#include "support/TestSupport.h"
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace
{
    constexpr int timeoutMs = 20000;

    juce::File programFile()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Sulcora");
    }

    juce::String run (const juce::String& command)
    {
        juce::String out;
        runCommand (command, &out);
        return out.trim();
    }

    /** The ids of the visible windows whose name is exactly the given text. */
    juce::StringArray findWindows (const juce::String& name)
    {
        return juce::StringArray::fromLines (
            run ("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null"));
    }

    /** Polls the condition every 100 ms until it holds or the time is up.

        Every half second of waiting it moves the pointer one pixel and back, as a hand on the mouse always does.
        JUCE 7 on X11 can leave input events in Xlib's queue when a call on the message thread reads the
        connection just as they arrive; the event loop, which waits on the socket, sees them only when the next
        event comes in. A synthetic click, key or close request with a still pointer could otherwise wait there
        for good. */
    bool pollUntil (std::function<bool()> condition, int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        for (int round = 1;; ++round)
        {
            if (condition())
                return true;
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            juce::Thread::sleep (100);
            if (round % 5 == 0)
                run ("xdotool mousemove_relative 1 0 mousemove_relative -- -1 0");
        }
    }

    /** Polls until a window of that name shows; its id, or "" after the timeout. */
    juce::String waitForWindow (const juce::String& name, int ms = timeoutMs)
    {
        juce::StringArray ids;
        pollUntil ([&] {
            ids = findWindows (name);
            ids.removeEmptyStrings();
            return ! ids.isEmpty();
        }, ms);
        return ids[0];
    }

    bool waitForNoWindow (const juce::String& name, int ms = timeoutMs)
    {
        return pollUntil ([&] {
            auto ids = findWindows (name);
            ids.removeEmptyStrings();
            return ids.isEmpty();
        }, ms);
    }

    bool waitForName (const juce::String& window, const juce::String& name, int ms = timeoutMs)
    {
        return pollUntil ([&] { return run ("xdotool getwindowname " + window + " 2>/dev/null") == name; }, ms);
    }

    /** The buttons of the wizard frame in its 435 x 380 client area: x of each, all at y 350, 70 x 25. */
    enum class FrameButton
    {
        back = 86,
        help = 156,
        cancel = 258,
        next = 344
    };

    void click (const juce::String& window, FrameButton button)
    {
        const int x = (int) button + 35, y = 350 + 12;
        run ("xdotool mousemove --window " + window + " " + juce::String (x) + " " + juce::String (y)
             + " sleep 0.2 click 1");
    }

    /** Clicks a button that moves to another page and waits for the page's title. A click that the program never
        saw (synthetic input racing the window's first events) is repeated while the old title still shows. */
    bool clickForTitle (const juce::String& window, FrameButton button, const juce::String& title)
    {
        const auto before = run ("xdotool getwindowname " + window);
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            click (window, button);
            if (waitForName (window, title, 4000))
                return true;
            if (run ("xdotool getwindowname " + window) != before)
                return false;
        }
        return false;
    }

    /** Clicks a button that opens an alert window and waits for it, repeating a click that was not seen. */
    bool clickForAlert (const juce::String& window, FrameButton button, const juce::String& title)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            click (window, button);
            if (waitForWindow (title, 4000).isNotEmpty())
                return true;
        }
        return false;
    }

    /** Answers the alert window of that title with a key (Return: its first button, Escape: cancel). A key that
        the alert never saw (it did not have the focus yet) is sent again while the alert is still up. */
    bool answerAlert (const juce::String& title, const juce::String& key)
    {
        const auto alert = waitForWindow (title);
        if (alert.isEmpty())
            return false;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            run ("xdotool mousemove --window " + alert + " 5 5 windowfocus " + alert + " sleep 0.3 key " + key);
            if (waitForNoWindow (title, 4000))
                return true;
        }
        return false;
    }

    /** A connection to the display that lives through the test: it keeps the server from resetting (and
        forgetting the window-protocol atoms) between programs, and sends close requests as a window manager
        would. */
    struct TestDisplay
    {
        TestDisplay() : display (XOpenDisplay (nullptr))
        {
            if (display != nullptr)
            {
                // Without a window manager nobody has made these atoms yet; the program only uses existing ones.
                for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
                    XInternAtom (display, name, False);
                XSync (display, False);
            }
        }
        ~TestDisplay()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        void requestClose (const juce::String& windowId)
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = (Window) windowId.getLargeIntValue();
            event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
            XFlush (display);
        }

        ::Display* display = nullptr;
    };

    /** The program, started with the test's fresh HOME, its output discarded. Its own process (not JUCE's
        ChildProcess, which reports a crash as exit code 0), so that a crash shows as 128 + the signal. */
    struct Program
    {
        Program()
        {
            const auto path = programFile().getFullPathName();
            pid = fork();
            if (pid == 0)
            {
                const int devNull = open ("/dev/null", O_WRONLY);
                dup2 (devNull, STDOUT_FILENO);
                dup2 (devNull, STDERR_FILENO);
                execl (path.toRawUTF8(), path.toRawUTF8(), (char*) nullptr);
                _exit (127);
            }
            started = pid > 0;
        }

        ~Program()
        {
            if (started && status == -1)
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
        }

        /** The exit code, or -1 when it is still running after the timeout. */
        int exitCode (int ms = timeoutMs)
        {
            if (started)
            {
                pollUntil ([this] {
                    int state = 0;
                    if (status == -1 && waitpid (pid, &state, WNOHANG) == pid)
                        status = WIFEXITED (state) ? WEXITSTATUS (state) : 128 + WTERMSIG (state);
                    return status != -1;
                }, ms);
            }
            return status;
        }

        pid_t pid = -1;
        bool started = false;
        int status = -1;
    };

    const juce::String firstPage = "Sulcora -- Page 1 / 7";

    /** Each test holds the display connection and starts from the built program. */
    struct ProgramRun : public ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_NE (display.display, nullptr) << "needs a display";
            ASSERT_TRUE (programFile().existsAsFile()) << programFile().getFullPathName();

            // The single-instance lock is machine-wide: while another copy of the program runs anywhere on this
            // machine (another display, another test run), this one would end at once. Wait for it to go.
            juce::InterProcessLock instanceLock ("juceAppLock_Norvale Sulcora");
            ASSERT_TRUE (instanceLock.enter (120000)) << "another copy of the program keeps running";
            instanceLock.exit();
        }

        /** Starts the program and waits for its first page; the window id. */
        juce::String startAndFindWindow (Program& program)
        {
            EXPECT_TRUE (program.started);
            const auto window = waitForWindow (firstPage);
            EXPECT_TRUE (window.isNotEmpty()) << "no window titled " << firstPage;
            return window;
        }

        TestDisplay display;
    };
}

//==============================================================================
TEST_F (ProgramRun, HelpNextBackAndCancelThenTheSettingsOnDisk)
{    // A seeded settings file: the run must leave a readable file with the user's values.
    const auto settings = juce::File ("~/.config/Norvale/Sulcora.settings");
    ASSERT_FALSE (settings.exists()) << "a fresh HOME";
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                           "  <VALUE name=\"threshold\" val=\"-40\"/>\n"
                                           "  <VALUE name=\"outputformat\" val=\"6\"/>\n"
                                           "  <VALUE name=\"keep_waves\" val=\"1\"/>\n</PROPERTIES>\n"));

    Program program;
    const auto window = startAndFindWindow (program);
    ASSERT_TRUE (window.isNotEmpty());
    EXPECT_EQ (run ("xdotool getwindowgeometry " + window + " | grep Geometry"), "Geometry: 435x380");

    ASSERT_TRUE (clickForAlert (window, FrameButton::help, "Help"));
    EXPECT_TRUE (answerAlert ("Help", "Return"));

    EXPECT_TRUE (clickForTitle (window, FrameButton::next, "Sulcora -- Page 2 / 7"));
    EXPECT_TRUE (clickForTitle (window, FrameButton::back, firstPage));

    // Cancel, then "cancel" in the question: the wizard stays.
    ASSERT_TRUE (clickForAlert (window, FrameButton::cancel, "Quit Sulcora"));
    EXPECT_TRUE (answerAlert ("Quit Sulcora", "Escape"));
    EXPECT_EQ (program.exitCode (500), -1) << "still running";

    // Cancel, then "ok": the program ends.
    ASSERT_TRUE (clickForAlert (window, FrameButton::cancel, "Quit Sulcora"));
    EXPECT_TRUE (answerAlert ("Quit Sulcora", "Return"));
    EXPECT_EQ (program.exitCode(), 0);

    ASSERT_TRUE (settings.existsAsFile());
    const auto xml = juce::parseXML (settings);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    juce::PropertiesFile::Options options;
    juce::PropertiesFile read (settings, options);
    EXPECT_EQ (read.getIntValue ("threshold"), -40);
    EXPECT_EQ (read.getIntValue ("outputformat"), 6);
    EXPECT_TRUE (read.getBoolValue ("keep_waves"));
}

TEST_F (ProgramRun, ASecondStartEndsAtOnceAndACloseRequestQuits)
{
    Program first;
    const auto window = startAndFindWindow (first);
    ASSERT_TRUE (window.isNotEmpty());

    Program second;
    ASSERT_TRUE (second.started);
    EXPECT_EQ (second.exitCode(), 0);
    auto windows = findWindows ("Sulcora -- Page [0-9] / 7");
    windows.removeEmptyStrings();
    EXPECT_EQ (windows.size(), 1) << "the second start shows nothing";
    EXPECT_EQ (first.exitCode (300), -1) << "the first one stays";

    display.requestClose (window);
    EXPECT_EQ (first.exitCode(), 0);
}

TEST_F (ProgramRun, ACloseRequestWhileAnAlertIsUpQuits)
{
    Program program;
    const auto window = startAndFindWindow (program);
    ASSERT_TRUE (window.isNotEmpty());
    ASSERT_TRUE (clickForAlert (window, FrameButton::cancel, "Quit Sulcora"));

    display.requestClose (window);
    EXPECT_EQ (program.exitCode(), 0);
    EXPECT_TRUE (waitForNoWindow ("Quit Sulcora", 2000));
}
