#include "ProgramDriver.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <iostream>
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

    // The condition is tested before the clock, so it runs at least once even with 0 ms; exitCode
    // (0) uses that as a plain check without waiting. The time is a lower bound, since a slow
    // condition is not interrupted.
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
        // The name is a regular expression inside single quotes for the shell. Characters such as
        // "." or "(" in a title keep their pattern meaning.
        auto ids = juce::StringArray::fromLines (
            run ("xdotool search --onlyvisible --name '^" + namePattern + "$' 2>/dev/null"));
        // Callers test isEmpty() or take the first id, so a blank line must not count as a window.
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
        // Indexing an empty StringArray gives an empty string, which is how a timeout reaches the
        // caller.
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
    // The pointer is where the click goes before the click is sent (--sync waits for the move to be made); the
    // press and the release carry that position, and the program reads them in the order they were made.
    static void clickWithButton (const juce::String& window, int x, int y, int button)
    {
        run ("xdotool mousemove --sync --window " + window + " " + juce::String (x) + " " + juce::String (y) + " click "
             + juce::String (button));
    }

    void clickAt (const juce::String& window, int x, int y)
    {
        clickWithButton (window, x, y, 1);
    }

    void rightClickAt (const juce::String& window, int x, int y)
    {
        clickWithButton (window, x, y, 3);
    }

    void typeText (const juce::String& text)
    {
        run ("xdotool type --delay 0 -- " + text.quoted ('\''));
    }

    void typeInto (const juce::String& window, int x, int y, const juce::String& text)
    {
        clickAt (window, x, y);
        run ("xdotool windowfocus --sync " + window);
        typeText (text);
    }

    void pressKeys (const juce::String& keys)
    {
        run ("xdotool key --delay 0 " + keys);
    }

    void click (const juce::String& window, FrameButton button)
    {
        // Half of the 70 x 25 button is added to its corner to hit the middle: next is clicked at
        // 344 + 35 = 379, 350 + 12 = 362.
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
        // The key goes to the window that has the input focus once the focus is there.
        run ("xdotool mousemove --sync --window " + alert + " 5 5 windowfocus --sync " + alert + " key " + key);
        return waitForNoWindow (title);
    }

    bool clickMenuItem (const juce::String& window, int x, int y)
    {
        if (waitForWindow ("menu").isEmpty())
            return false;

        // JUCE's menu takes a release within a quarter of a second of its opening for the end of the click that
        // opened it, and stays up: a click it did not take is made again while the menu is still there.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (findWindows ("menu").isEmpty())
                return false;

            clickAt (window, x, y);

            if (waitForNoWindow ("menu"))
                return true;
        }
        return false;
    }

    //==============================================================================
    namespace
    {
        /** A file path as a "file://" URI: bytes outside the unreserved set and "/" become %XX. */
        juce::String fileUri (const juce::String& path)
        {
            juce::String uri ("file://");
            for (auto* p = path.toRawUTF8(); *p != 0; ++p)
            {
                // Through a signed char a byte above 127 would turn negative and give a long hex
                // number. As unsigned, "é" (bytes C3 A9) becomes "%C3%A9", and a space becomes
                // "%20".
                const auto c = (unsigned char) *p;
                if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || juce::String ("-._~/").containsChar (c))
                    uri += (char) c;
                else
                    uri += "%" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
            }
            return uri;
        }
    }

    // Plays the source side of an XDND drag: own the selection, send enter and position, wait for
    // a status that accepts, send the drop, serve the data when asked, and wait for finished. It
    // uses its own connection, so its event queue holds nothing from TestDisplay.
    bool dropFiles (const juce::String& window, int x, int y, const juce::StringArray& paths)
    {
        auto* d = XOpenDisplay (nullptr);
        if (d == nullptr)
            return false;

        auto atom = [d] (const char* name) { return XInternAtom (d, name, False); };
        const Atom enter = atom ("XdndEnter"), position = atom ("XdndPosition"), status = atom ("XdndStatus"),
                   drop = atom ("XdndDrop"), finished = atom ("XdndFinished"), leave = atom ("XdndLeave"),
                   selection = atom ("XdndSelection"), copy = atom ("XdndActionCopy"), uriList = atom ("text/uri-list");

        const auto root = DefaultRootWindow (d);
        // Window ids belong to the server, not to a connection, so the decimal id xdotool printed
        // can be used here as it is.
        const auto target = (Window) window.getLargeIntValue();
        // This window is never mapped. It owns the selection and is the address to which the
        // target sends its replies.
        const auto source = XCreateSimpleWindow (d, root, 0, 0, 1, 1, 0, 0, 0);
        // Ownership must be in place before the drop, because the target fetches the data by
        // asking the owner of XdndSelection.
        XSetSelectionOwner (d, selection, source, CurrentTime);

        int rootX = 0, rootY = 0;
        Window child = 0;
        // XdndPosition carries root coordinates, while callers give a point inside the window.
        XTranslateCoordinates (d, target, root, x, y, &rootX, &rootY, &child);

        // The first data item of each message is the source window, so only the other four are
        // passed. With an empty event mask the server delivers the event to the client that
        // created the target window.
        auto send = [&] (Atom type, long l1, long l2, long l3, long l4)
        {
            XEvent e {};
            e.xclient.type = ClientMessage;
            e.xclient.window = target;
            e.xclient.message_type = type;
            e.xclient.format = 32;
            e.xclient.data.l[0] = (long) source;
            e.xclient.data.l[1] = l1;
            e.xclient.data.l[2] = l2;
            e.xclient.data.l[3] = l3;
            e.xclient.data.l[4] = l4;
            XSendEvent (d, target, False, NoEventMask, &e);
            XFlush (d);
        };

        juce::String uris;
        // In a text/uri-list each line ends with CR LF, the last one too.
        for (auto& path : paths)
            uris << fileUri (path) << "\r\n";

        // The version sits in the top byte; the lowest bit stays clear, which says that the
        // offered types are in the message itself, here just one.
        send (enter, 3L << 24, (long) uriList, 0, 0); // XDND version 3, the one JUCE speaks
        // x goes into the high 16 bits and y into the low ones: 240, 215 becomes 0x00F000D7.
        send (position, 0, ((long) rootX << 16) | (long) rootY, CurrentTime, (long) copy);

        bool dropSent = false, done = false;
        pollUntil (
            [&]
            {
                // Empties the whole queue at each poll, as several events may have arrived during
                // the sleep.
                while (XPending (d) > 0)
                {
                    XEvent e {};
                    XNextEvent (d, &e);

                    if (e.type == SelectionRequest)
                    {
                        // The target asks for the dragged data: the URI list, written into the property it named.
                        auto& request = e.xselectionrequest;
                        XEvent reply {};
                        reply.xselection.type = SelectionNotify;
                        reply.xselection.requestor = request.requestor;
                        reply.xselection.selection = request.selection;
                        reply.xselection.target = request.target;
                        reply.xselection.time = request.time;
                        // None tells the requestor that the conversion was refused; it stands
                        // unless the URI list was asked for.
                        reply.xselection.property = None;
                        if (request.target == uriList)
                        {
                            XChangeProperty (d, request.requestor, request.property, uriList, 8, PropModeReplace,
                                             (const unsigned char*) uris.toRawUTF8(), (int) uris.getNumBytesAsUTF8());
                            reply.xselection.property = request.property;
                        }
                        XSendEvent (d, request.requestor, False, NoEventMask, &reply);
                        XFlush (d);
                    }
                    else if (e.type == ClientMessage && e.xclient.message_type == status && ! dropSent)
                    {
                        // Bit 0 of this item says whether the target would accept a drop here.
                        // After a refusal dropSent stays false, so a later accepting status can
                        // still trigger the drop, and only one drop is sent.
                        if ((e.xclient.data.l[1] & 1) != 0)
                        {
                            send (drop, 0, CurrentTime, 0, 0);
                            dropSent = true;
                        }
                    }
                    else if (e.type == ClientMessage && e.xclient.message_type == finished)
                    {
                        done = true;
                    }
                }
                return done;
            },
            10000);

        // Without XdndFinished in time the target is told that the drag is over, so that it does
        // not keep waiting on a source window about to vanish.
        if (! done)
            send (leave, 0, 0, 0, 0);

        XDestroyWindow (d, source);
        XCloseDisplay (d);
        return done;
    }

    //==============================================================================
    bool screenshot (const juce::File& png)
    {
        // With an old file out of the way, existsAsFile() below proves that this call wrote the
        // picture.
        png.deleteFile();
        png.getParentDirectory().createDirectory();
        return runCommand ("import -window root " + png.getFullPathName().quoted()) == 0 && png.existsAsFile();
    }

    juce::Image windowImage (const juce::String& window)
    {
        const auto png = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("window.png");
        // A leftover picture must not be loaded as the current one, since callers poll this to see
        // the window change.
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
            // Returns once the server has handled the requests, so the atoms exist before a test
            // starts its program.
            XSync (d, False);
        }
    }

    TestDisplay::~TestDisplay()
    {
        if (auto* d = static_cast<::Display*> (display))
            XCloseDisplay (d);
    }

    // Asks the program to close and leaves the decision to it, unlike the kill in ~Program. The
    // display must be open, which ProgramRun::SetUp asserts before a test body runs.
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
    Program::Program (const juce::StringPairArray& env, const juce::File& program)
        : environment (env), executable (program)
    {
        launch();
    }

    void Program::launch()
    {
        const auto path = executable.getFullPathName();
        errorOutput = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("program-errors", ".txt", false);
        const auto errorPath = errorOutput.getFullPathName();
        status = -1;
        pid = fork();
        if (pid == 0)
        {
            for (auto& key : environment.getAllKeys())
                setenv (key.toRawUTF8(), environment[key].toRawUTF8(), 1);

            const int devNull = open ("/dev/null", O_WRONLY);
            const int errors = open (errorPath.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2 (devNull, STDOUT_FILENO);
            dup2 (errors >= 0 ? errors : devNull, STDERR_FILENO);
            execl (path.toRawUTF8(), path.toRawUTF8(), (char*) nullptr);
            _exit (127);
        }
        started = pid > 0;
    }

    Program::~Program()
    {
        // A status of -1 means that the child has not been collected, so its pid cannot have
        // passed to another process. Waiting after the kill leaves no zombie behind.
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
                    {
                        status = WIFEXITED (state) ? WEXITSTATUS (state) : 128 + WTERMSIG (state);
                        if (status != 0)
                            std::cerr << "The program ended with " << status << "; its error output:\n"
                                      << errorOutput.loadFileAsString() << std::endl;
                    }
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
            // Waits up to five minutes for the lock.
            if (! instanceLock.enter (300000))
                return false;
            // Released at once, since the program about to start must be able to take it.
            instanceLock.exit();
            return true;
        }
    }

    void ProgramRun::SetUp()
    {
        ASSERT_TRUE (display.isOpen()) << "needs a display";
        ASSERT_TRUE (programFile().existsAsFile()) << programFile().getFullPathName();
        ASSERT_TRUE (turn.enter (turnTimeoutMs)) << "the end-to-end tests of another run keep going";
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
                    // Looking for the window and checking the process in one poll ends the wait
                    // early when the program exits without showing anything.
                    window = findWindows (firstPage)[0];
                    return window.isNotEmpty() || program.exitCode (0) != -1;
                });

            // Only a clean exit without a window leads to another start. A status of -1 (still
            // running, no window in time), a crash or any other exit code ends here with a failed
            // check and "".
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
