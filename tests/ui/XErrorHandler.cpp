// The program's application object makes JUCE install its X error handlers, which ignore the errors a bare
// display without a window manager provokes (properties named by atoms that only a window manager creates).
// Test binaries have no application object, so this installs the same kind of handler before any window opens.
#include <X11/Xlib.h>

namespace
{
    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    const bool installed = [] {
        XSetErrorHandler (ignoreXError);
        return true;
    }();
}
