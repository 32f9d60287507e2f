// Types into a window as a keyboard would, through the X server's XTEST extension, so the
// real-window tests can answer a native dialog without a window manager or a second program.
//
// Usage: xkeys WINDOW STEP...
// The window gets the input focus and the pointer, then each step is typed in order: "<Name>"
// presses the key of that keysym name ("<Return>"), "<ctrl+Name>" the same with Control held,
// and anything else is typed as text, character by character (printable ASCII only). Exits 0
// once the X server has taken every key.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static Display* display;

static void settle(void) {
    XSync(display, False);
    usleep(20000);
}

static void key(KeyCode code, int down) {
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
}

// Presses and releases the key of `sym`, with Shift when the symbol sits on the key's second
// level and with Control when asked.
static int press(KeySym sym, int control) {
    KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) return 0;
    int shift = XkbKeycodeToKeysym(display, code, 0, 0) != sym &&
                XkbKeycodeToKeysym(display, code, 0, 1) == sym;
    KeyCode shift_code = XKeysymToKeycode(display, XK_Shift_L);
    KeyCode control_code = XKeysymToKeycode(display, XK_Control_L);
    if (control) key(control_code, 1);
    if (shift) key(shift_code, 1);
    key(code, 1);
    key(code, 0);
    if (shift) key(shift_code, 0);
    if (control) key(control_code, 0);
    settle();
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xkeys WINDOW STEP...\n");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xkeys: cannot open display\n");
        return 1;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        fprintf(stderr, "xkeys: the X server has no XTEST extension\n");
        return 1;
    }
    Window window = (Window)strtoul(argv[1], NULL, 0);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
        fprintf(stderr, "xkeys: window %s is not on screen\n", argv[1]);
        return 1;
    }
    // Without a window manager nobody hands out the focus; with the pointer inside the window
    // as well, a focus that reverts to the pointer's window still lands there.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2,
                          attributes.height / 2, &x, &y, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    settle();

    for (int i = 2; i < argc; ++i) {
        const char* step = argv[i];
        size_t length = strlen(step);
        if (length > 2 && step[0] == '<' && step[length - 1] == '>') {
            char name[64];
            int control = strncmp(step, "<ctrl+", 6) == 0;
            const char* start = step + (control ? 6 : 1);
            size_t name_length = (size_t)(step + length - 1 - start);
            if (name_length == 0 || name_length >= sizeof name) {
                fprintf(stderr, "xkeys: bad key %s\n", step);
                return 2;
            }
            memcpy(name, start, name_length);
            name[name_length] = '\0';
            KeySym sym = XStringToKeysym(name);
            if (sym == NoSymbol || !press(sym, control)) {
                fprintf(stderr, "xkeys: no key for %s\n", step);
                return 1;
            }
            continue;
        }
        for (const unsigned char* c = (const unsigned char*)step; *c != '\0'; ++c) {
            // Printable ASCII keysyms are the characters' own codes.
            if (*c < 0x20 || *c > 0x7e || !press((KeySym)*c, 0)) {
                fprintf(stderr, "xkeys: cannot type the character 0x%02x\n", *c);
                return 1;
            }
        }
    }
    XCloseDisplay(display);
    return 0;
}
