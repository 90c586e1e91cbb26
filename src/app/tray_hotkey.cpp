/*
 * Grabs one key combination on the X root window and watches for it with a GDK filter on the root
 * window. register_tray_hotkey releases any earlier grab, turns the key into an X keycode and
 * modifier mask, grabs it with each lock combination while a temporary error handler records
 * failures, and stores the result in g_grab. The filter is installed once and stays; it compares
 * every key press with g_grab. After unregister_tray_hotkey empties g_grab, the filter lets all
 * events pass.
 */
#include "app/tray_hotkey.h"

#include <wx/defs.h>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tp::app {

namespace {

// A keycode of 0 means nothing is grabbed.
struct Grab {
    unsigned keycode = 0;
    unsigned modifiers = 0;
    std::function<void()> pressed;
};
Grab g_grab;
bool g_filter_installed = false;
int g_grab_error = 0;

// The lock modifiers a grab must also cover: none, Caps Lock, Num Lock (Mod2), both.
constexpr unsigned kLocks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

int catch_error(Display*, XErrorEvent* e) {
    g_grab_error = e->error_code;
    return 0;
}

// Only A–Z, 0–9 and F1–F12 map; any other key gives NoSymbol and so "not on the keyboard". Letters
// map to the lower-case keysym, which has the same keycode.
KeySym keysym_of(int key) {
    if (key >= 'A' && key <= 'Z') return XK_a + (key - 'A');
    if (key >= '0' && key <= '9') return XK_0 + (key - '0');
    if (key >= WXK_F1 && key <= WXK_F12) return XK_F1 + (key - WXK_F1);
    return NoSymbol;
}

GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer) {
    auto* e = static_cast<XEvent*>(xevent);
    if (e->type != KeyPress || !g_grab.keycode) return GDK_FILTER_CONTINUE;
    // Lock bits are masked off so Caps or Num Lock do not stop a match: Ctrl with Caps Lock
    // (ControlMask|LockMask) compares as ControlMask.
    const unsigned state = e->xkey.state & ~(LockMask | Mod2Mask);
    if (e->xkey.keycode != g_grab.keycode || state != g_grab.modifiers) return GDK_FILTER_CONTINUE;
    if (g_grab.pressed) g_grab.pressed();
    // Removing the event keeps the press from reaching GDK's own handling.
    return GDK_FILTER_REMOVE;
}

Display* x_display() {
    GdkDisplay* display = gdk_display_get_default();
    // Null on a display that is not X, such as Wayland.
    return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

} // namespace

void unregister_tray_hotkey() {
    Display* dpy = x_display();
    if (dpy && g_grab.keycode) {
        const Window root = DefaultRootWindow(dpy);
        for (unsigned lock : kLocks) XUngrabKey(dpy, static_cast<int>(g_grab.keycode), g_grab.modifiers | lock, root);
        XSync(dpy, False);
    }
    g_grab = {};
}

wxString register_tray_hotkey(const engine::HotKey& key, std::function<void()> pressed) {
    unregister_tray_hotkey();
    if (key.key == 0) return {};
    Display* dpy = x_display();
    if (!dpy) return "the desktop does not let programs grab keys (not an X display)";
    const KeySym sym = keysym_of(key.key);
    const unsigned keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    if (!keycode) return "the key is not on the keyboard";
    unsigned modifiers = 0;
    // Option bits to X masks: Alt 1, Ctrl 2, Shift 4, so 6 becomes ControlMask|ShiftMask.
    if (key.modifiers & 1) modifiers |= Mod1Mask;
    if (key.modifiers & 2) modifiers |= ControlMask;
    if (key.modifiers & 4) modifiers |= ShiftMask;
    const Window root = DefaultRootWindow(dpy);
    // The sync before the handler keeps earlier errors out of g_grab_error; the sync after the
    // grabs makes their errors arrive while catch_error is installed.
    XSync(dpy, False);
    g_grab_error = 0;
    XErrorHandler old = XSetErrorHandler(catch_error);
    for (unsigned lock : kLocks) XGrabKey(dpy, static_cast<int>(keycode), modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
    XSync(dpy, False);
    XSetErrorHandler(old);
    if (g_grab_error) {
        // Grabs that did succeed are released too, so a failure leaves no lock combination
        // grabbed.
        for (unsigned lock : kLocks) XUngrabKey(dpy, static_cast<int>(keycode), modifiers | lock, root);
        XSync(dpy, False);
        return g_grab_error == BadAccess ? "another program uses this key" : "the key could not be grabbed";
    }
    g_grab = {keycode, modifiers, std::move(pressed)};
    if (!g_filter_installed) {
        gdk_window_add_filter(gdk_get_default_root_window(), filter, nullptr);
        g_filter_installed = true;
    }
    return {};
}

} // namespace tp::app
