#include "shell/SulcoraApplication.h"

#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>

JUCE_CREATE_APPLICATION_DEFINE (SulcoraApplication)

// The wizard is a window: without an X display it cannot run, and JUCE would go on without one until the first
// window call fails. Say so and stop before JUCE starts.
int main (int argc, char* argv[])
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        const char* name = std::getenv ("DISPLAY");

        if (name == nullptr || *name == 0)
            std::fprintf (stderr, "Sulcora: no X display (DISPLAY is not set)\n");
        else
            std::fprintf (stderr, "Sulcora: cannot open the X display \"%s\"\n", name);

        return 1;
    }

    XCloseDisplay (display);
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
