// JUCE installs its X error handlers only inside a JUCEApplication. On a test display without a window manager
// some of its property calls name atoms that do not exist there, and Xlib's default handler would end the
// process; this handler lets the windows carry on as they do in the program.
#include <X11/Xlib.h>

static const bool quietXErrors = [] {
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    return true;
}();
