#pragma once
// The close of a window as a window manager's close button makes it: WM_DELETE_WINDOW sent to
// every top-level window of a display that takes it. Xlib is loaded when first used, since the
// test programs do not link the display libraries (only the player's platform layer does).
#include <string>

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace x_window_close {

template <typename Call>
Call Find(void* library, const char* name) {
    return reinterpret_cast<Call>(dlsym(library, name));
}

// The number of windows of `display` sent the close; 0 when there is none yet (or no Xlib).
inline int CloseWindowsOf(const std::string& display) {
    static void* const library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return 0;
    const auto open = Find<Display* (*)(const char*)>(library, "XOpenDisplay");
    const auto root = Find<Window (*)(Display*)>(library, "XDefaultRootWindow");
    const auto atom = Find<Atom (*)(Display*, const char*, Bool)>(library, "XInternAtom");
    const auto tree = Find<Status (*)(Display*, Window, Window*, Window*, Window**, unsigned*)>(library, "XQueryTree");
    const auto protocols = Find<Status (*)(Display*, Window, Atom**, int*)>(library, "XGetWMProtocols");
    const auto send = Find<Status (*)(Display*, Window, Bool, long, XEvent*)>(library, "XSendEvent");
    const auto sync = Find<int (*)(Display*, Bool)>(library, "XSync");
    const auto release = Find<int (*)(void*)>(library, "XFree");
    const auto close = Find<int (*)(Display*)>(library, "XCloseDisplay");
    if (!open || !root || !atom || !tree || !protocols || !send || !sync || !release || !close) return 0;
    Display* connection = open(display.c_str());
    if (connection == nullptr) return 0;
    const Atom wmProtocols = atom(connection, "WM_PROTOCOLS", False);
    const Atom deleteWindow = atom(connection, "WM_DELETE_WINDOW", False);
    Window rootWindow = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int sent = 0;
    if (tree(connection, root(connection), &rootWindow, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            Atom* taken = nullptr;
            int takenCount = 0;
            bool takesClose = false;
            if (protocols(connection, children[i], &taken, &takenCount) != 0) {
                for (int k = 0; k < takenCount; ++k) takesClose = takesClose || taken[k] == deleteWindow;
                release(taken);
            }
            if (!takesClose) continue;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = wmProtocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            if (send(connection, children[i], False, NoEventMask, &event) != 0) ++sent;
        }
        if (children != nullptr) release(children);
    }
    sync(connection, False);
    close(connection);
    return sent;
}

}  // namespace x_window_close
