#pragma once
// Keys held and let go on a display as a real keyboard would, and taps and clicks shorter than any
// frame (a press and its release in one request batch, as `xdotool click 1` or a touchpad's tap
// gives them), through the XTEST extension: the window with the keyboard or under the pointer gets
// them, whatever program shows it. Xlib and libXtst are loaded when first used, since the test
// programs do not link the display libraries.
#include <string>

#include <X11/Xlib.h>
#include <dlfcn.h>

class XHeldKeys {
public:
    explicit XHeldKeys(const std::string& display) {
        static void* const x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        static void* const xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr || xtst == nullptr) return;
        open_ = Find<Display* (*)(const char*)>(x11, "XOpenDisplay");
        keycode_ = Find<KeyCode (*)(Display*, KeySym)>(x11, "XKeysymToKeycode");
        sync_ = Find<int (*)(Display*, Bool)>(x11, "XSync");
        close_ = Find<int (*)(Display*)>(x11, "XCloseDisplay");
        fake_ = Find<int (*)(Display*, unsigned, Bool, unsigned long)>(xtst, "XTestFakeKeyEvent");
        button_ = Find<int (*)(Display*, unsigned, Bool, unsigned long)>(xtst, "XTestFakeButtonEvent");
        motion_ = Find<int (*)(Display*, int, int, int, unsigned long)>(xtst, "XTestFakeMotionEvent");
        if (open_ && keycode_ && sync_ && close_ && fake_ && button_ && motion_) connection_ = open_(display.c_str());
    }
    ~XHeldKeys() {
        if (connection_ != nullptr) close_(connection_);
    }
    XHeldKeys(const XHeldKeys&) = delete;
    XHeldKeys& operator=(const XHeldKeys&) = delete;

    // False without a connection, the extension or a key of that symbol in the keymap.
    bool Set(KeySym key, bool down) {
        if (connection_ == nullptr) return false;
        const KeyCode code = keycode_(connection_, key);
        if (code == 0 || fake_(connection_, code, down ? True : False, 0) == 0) return false;
        sync_(connection_, False);
        return true;
    }
    // The pointer to (x, y) of the first screen. False without a connection or the extension.
    bool MovePointer(int x, int y) {
        return connection_ != nullptr && motion_(connection_, 0, x, y, 0) != 0 && sync_(connection_, False) != 0;
    }
    // Button 1 left, 2 middle, 3 right, pressed and let go at once.
    bool Click(unsigned button) {
        return connection_ != nullptr && button_(connection_, button, True, 0) != 0 &&
               button_(connection_, button, False, 0) != 0 && sync_(connection_, False) != 0;
    }
    // Pressed and let go at once; false also without a key of that symbol in the keymap.
    bool TapKey(KeySym key) {
        if (connection_ == nullptr) return false;
        const KeyCode code = keycode_(connection_, key);
        return code != 0 && fake_(connection_, code, True, 0) != 0 && fake_(connection_, code, False, 0) != 0 &&
               sync_(connection_, False) != 0;
    }

private:
    template <typename Call>
    static Call Find(void* library, const char* name) {
        return reinterpret_cast<Call>(dlsym(library, name));
    }
    Display* (*open_)(const char*) = nullptr;
    KeyCode (*keycode_)(Display*, KeySym) = nullptr;
    int (*sync_)(Display*, Bool) = nullptr;
    int (*close_)(Display*) = nullptr;
    int (*fake_)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*button_)(Display*, unsigned, Bool, unsigned long) = nullptr;
    int (*motion_)(Display*, int, int, int, unsigned long) = nullptr;
    Display* connection_ = nullptr;
};
