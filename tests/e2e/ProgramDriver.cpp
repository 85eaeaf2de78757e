#include "ProgramDriver.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace program_driver
{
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

    //==============================================================================
    juce::StringArray findWindows (const juce::String& namePattern)
    {
        auto ids = juce::StringArray::fromLines (
            run ("xdotool search --onlyvisible --name '^" + namePattern + "$' 2>/dev/null"));
        ids.removeEmptyStrings();
        return ids;
    }

    juce::String waitForWindow (const juce::String& name, int ms)
    {
        juce::StringArray ids;
        pollUntil (
            [&]
            {
                ids = findWindows (name);
                return ! ids.isEmpty();
            },
            ms);
        return ids[0];
    }

    bool waitForNoWindow (const juce::String& name, int ms)
    {
        return pollUntil ([&] { return findWindows (name).isEmpty(); }, ms);
    }

    juce::String windowName (const juce::String& window)
    {
        return run ("xdotool getwindowname " + window + " 2>/dev/null");
    }

    bool waitForName (const juce::String& window, const juce::String& name, int ms)
    {
        return pollUntil ([&] { return windowName (window) == name; }, ms);
    }

    //==============================================================================
    void clickAt (const juce::String& window, int x, int y)
    {
        run ("xdotool mousemove --window " + window + " " + juce::String (x) + " " + juce::String (y)
             + " sleep 0.2 click 1");
    }

    void typeText (const juce::String& text)
    {
        run ("xdotool type --delay 30 -- " + text.quoted ('\''));
    }

    void pressKeys (const juce::String& keys)
    {
        run ("xdotool key --delay 30 " + keys);
    }

    void click (const juce::String& window, FrameButton button)
    {
        clickAt (window, (int) button + 35, 350 + 12);
    }

    bool clickForTitle (const juce::String& window, int x, int y, const juce::String& title)
    {
        clickAt (window, x, y);
        return waitForName (window, title);
    }

    bool clickForTitle (const juce::String& window, FrameButton button, const juce::String& title)
    {
        return clickForTitle (window, (int) button + 35, 350 + 12, title);
    }

    bool clickForAlert (const juce::String& window, int x, int y, const juce::String& title)
    {
        clickAt (window, x, y);
        return waitForWindow (title).isNotEmpty();
    }

    bool clickForAlert (const juce::String& window, FrameButton button, const juce::String& title)
    {
        return clickForAlert (window, (int) button + 35, 350 + 12, title);
    }

    bool answerAlert (const juce::String& title, const juce::String& key)
    {
        const auto alert = waitForWindow (title);
        if (alert.isEmpty())
            return false;
        run ("xdotool mousemove --window " + alert + " 5 5 windowfocus " + alert + " sleep 0.3 key " + key);
        return waitForNoWindow (title);
    }

    //==============================================================================
    bool screenshot (const juce::File& png)
    {
        png.deleteFile();
        png.getParentDirectory().createDirectory();
        return runCommand ("import -window root " + png.getFullPathName().quoted()) == 0 && png.existsAsFile();
    }

    juce::Image windowImage (const juce::String& window)
    {
        const auto png = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("window.png");
        png.deleteFile();
        if (runCommand ("import -window " + window + " " + png.getFullPathName().quoted()) != 0)
            return {};
        auto image = juce::ImageFileFormat::loadFrom (png);
        png.deleteFile();
        return image;
    }

    juce::File screenshotFile (const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("SULCORA_SCREENSHOT_DIR", {});
        return (folder.isNotEmpty() ? juce::File (folder) : juce::File::getSpecialLocation (juce::File::tempDirectory))
            .getChildFile (name + ".png");
    }

    //==============================================================================
    TestDisplay::TestDisplay() : display (XOpenDisplay (nullptr))
    {
        if (auto* d = static_cast<::Display*> (display))
        {
            // Without a window manager nobody has made these atoms yet; the program only uses existing ones.
            for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
                XInternAtom (d, name, False);
            XSync (d, False);
        }
    }

    TestDisplay::~TestDisplay()
    {
        if (auto* d = static_cast<::Display*> (display))
            XCloseDisplay (d);
    }

    void TestDisplay::requestClose (const juce::String& windowId)
    {
        auto* d = static_cast<::Display*> (display);
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (Window) windowId.getLargeIntValue();
        event.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (d, event.xclient.window, False, NoEventMask, &event);
        XFlush (d);
    }

    //==============================================================================
    Program::Program (const juce::StringPairArray& env) : environment (env)
    {
        launch();
    }

    void Program::launch()
    {
        const auto path = programFile().getFullPathName();
        status = -1;
        pid = fork();
        if (pid == 0)
        {
            for (auto& key : environment.getAllKeys())
                setenv (key.toRawUTF8(), environment[key].toRawUTF8(), 1);

            const int devNull = open ("/dev/null", O_WRONLY);
            dup2 (devNull, STDOUT_FILENO);
            dup2 (devNull, STDERR_FILENO);
            execl (path.toRawUTF8(), path.toRawUTF8(), (char*) nullptr);
            _exit (127);
        }
        started = pid > 0;
    }

    Program::~Program()
    {
        if (started && status == -1)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    int Program::exitCode (int ms)
    {
        if (started)
        {
            pollUntil (
                [this]
                {
                    int state = 0;
                    if (status == -1 && waitpid (pid, &state, WNOHANG) == pid)
                        status = WIFEXITED (state) ? WEXITSTATUS (state) : 128 + WTERMSIG (state);
                    return status != -1;
                },
                ms);
        }
        return status;
    }

    juce::String pageTitle (int n)
    {
        return "Sulcora -- Page " + juce::String (n) + " / 7";
    }

    //==============================================================================
    namespace
    {
        /** Waits until no copy of the program runs on this machine: the single-instance lock is machine-wide, so
            while another copy runs anywhere (another display, another test run), a new one would end at once. */
        bool waitForOtherCopies()
        {
            juce::InterProcessLock instanceLock ("juceAppLock_Norvale Sulcora");
            if (! instanceLock.enter (300000))
                return false;
            instanceLock.exit();
            return true;
        }
    }

    void ProgramRun::SetUp()
    {
        ASSERT_TRUE (display.isOpen()) << "needs a display";
        ASSERT_TRUE (programFile().existsAsFile()) << programFile().getFullPathName();
        ASSERT_TRUE (waitForOtherCopies()) << "another copy of the program keeps running";
    }

    juce::String ProgramRun::startAndFindWindow (Program& program)
    {
        EXPECT_TRUE (program.started);

        // A copy started elsewhere between the wait and this start makes this one end at once, without a window
        // and with status 0: it is started again once that copy has gone.
        for (int launch = 0; launch < 10; ++launch)
        {
            juce::String window;
            pollUntil (
                [&]
                {
                    window = findWindows (firstPage)[0];
                    return window.isNotEmpty() || program.exitCode (0) != -1;
                });

            if (window.isNotEmpty() || program.status != 0 || ! waitForOtherCopies())
            {
                EXPECT_TRUE (window.isNotEmpty()) << "no window titled " << firstPage;
                return window;
            }

            program.launch();
        }

        ADD_FAILURE() << "the program never got the single-instance lock";
        return {};
    }
}
