// Puts a window out of sight as a window manager does when it is minimised, and tells whether
// it is on screen again, so the real-window tests can see a window brought to the front without
// a window manager.
//
// Usage: xwindow WINDOW hide   unmaps the window and takes the input focus from it
//        xwindow WINDOW state  prints "viewable" or "hidden", then " focused" when the input
//                              focus is in the window
// Exits 0 once the X server has done it.

#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Whether `inner` is `outer` or lies inside it.
static int within(Display* display, Window inner, Window outer) {
    Window root = DefaultRootWindow(display);
    while (inner != None && inner != PointerRoot && inner != root) {
        if (inner == outer) return 1;
        Window parent, ignored_root, *children = NULL;
        unsigned int count = 0;
        if (!XQueryTree(display, inner, &ignored_root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        inner = parent;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: xwindow WINDOW hide|state\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xwindow: cannot open display\n");
        return 1;
    }
    Window window = (Window)strtoul(argv[1], NULL, 0);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        fprintf(stderr, "xwindow: no window %s\n", argv[1]);
        return 1;
    }
    if (strcmp(argv[2], "hide") == 0) {
        XUnmapWindow(display, window);
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    } else if (strcmp(argv[2], "state") == 0) {
        Window focus;
        int revert;
        XGetInputFocus(display, &focus, &revert);
        printf("%s%s\n", attributes.map_state == IsViewable ? "viewable" : "hidden",
               within(display, focus, window) ? " focused" : "");
    } else {
        fprintf(stderr, "xwindow: unknown step %s\n", argv[2]);
        return 2;
    }
    XCloseDisplay(display);
    return 0;
}
