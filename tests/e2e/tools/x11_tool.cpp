// Window-manager actions the end-to-end tests need on a bare X server
// (Xvfb runs no window manager):
//   x11_tool close <window id>    ask the window to close (WM_DELETE_WINDOW)
//   x11_tool focus <window id>    give the window the input focus
//   x11_tool urgent <window id>   print 1 when its WM_HINTS carry the urgency flag
//   x11_tool iconify <window id>  ask for the window to be minimized (WM_CHANGE_STATE)

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct display_closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

void send_client_message(Display* display, Window window, Atom type, long data0, long data1,
                         bool to_root) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = data0;
    event.xclient.data.l[1] = data1;
    const Window target = to_root ? DefaultRootWindow(display) : window;
    const long mask = to_root ? (SubstructureRedirectMask | SubstructureNotifyMask) : NoEventMask;
    XSendEvent(display, target, False, mask, &event);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: x11_tool close|focus|urgent|iconify <window id>\n");
        return 2;
    }
    std::unique_ptr<Display, display_closer> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "x11_tool: cannot open the display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const char* action = argv[1];
    if (std::strcmp(action, "close") == 0) {
        send_client_message(
            display.get(), window, XInternAtom(display.get(), "WM_PROTOCOLS", False),
            static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False)), CurrentTime,
            false);
    } else if (std::strcmp(action, "focus") == 0) {
        XRaiseWindow(display.get(), window);
        XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    } else if (std::strcmp(action, "urgent") == 0) {
        XWMHints* hints = XGetWMHints(display.get(), window);
        const bool urgent = hints && (hints->flags & XUrgencyHint);
        if (hints)
            XFree(hints);
        std::printf("%d\n", urgent ? 1 : 0);
    } else if (std::strcmp(action, "iconify") == 0) {
        XIconifyWindow(display.get(), window, DefaultScreen(display.get()));
    } else {
        std::fprintf(stderr, "x11_tool: unknown action %s\n", action);
        return 2;
    }
    XSync(display.get(), False);
    return 0;
}
