// Plays a file manager dragging files onto a window: speaks the XDND protocol to it directly, so
// the real-window tests can drop files without a pointer, a window manager or a second program.
//
// Usage: xdnd_drop WINDOW X Y drop|leave PATH...
// X and Y are relative to WINDOW. The drag enters at (X, Y), moves to (X+5, Y+5), then drops or
// leaves. Exits 0 once the target has answered every step.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

static Display* display;
static Window source;
static Window target;
static Atom xdnd_enter, xdnd_position, xdnd_status, xdnd_drop, xdnd_finished, xdnd_leave;
static Atom xdnd_selection, xdnd_action_copy, uri_list, targets_atom;
static char* uri_text;
// Set in answer_selection when the target reads the text/uri-list target, and never cleared;
// serve_until can end early on it.
static int paths_given;  // the target has fetched the paths at least once

// Each XDND message carries the source window in data.l[0], so the target knows whom to answer and
// whose XdndSelection to read. With an empty event mask, XSendEvent delivers the event to the
// client that created the target window.
static void send_message(Atom type, long l1, long l2, long l3, long l4) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// Answers a SelectionRequest for the drag's data. A target other than text/uri-list or TARGETS
// gets a reply whose property is None, which the requestor reads as a refusal.
static void answer_selection(const XSelectionRequestEvent* request) {
    XEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    reply.xselection.property = None;
    // A request with no property comes from an obsolete requestor, which by ICCCM expects the
    // reply stored under the target's own atom.
    Atom property = request->property != None ? request->property : request->target;
    if (request->target == uri_list) {
        XChangeProperty(display, request->requestor, property, uri_list, 8, PropModeReplace,
                        (const unsigned char*)uri_text, (int)strlen(uri_text));
        reply.xselection.property = property;
        paths_given = 1;
    } else if (request->target == targets_atom) {
        // TARGETS lists what this source can convert to: TARGETS itself and the URI list.
        Atom offered[2] = {targets_atom, uri_list};
        XChangeProperty(display, request->requestor, property, XA_ATOM, 32, PropModeReplace,
                        (const unsigned char*)offered, 2);
        reply.xselection.property = property;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, &reply);
    XFlush(display);
}

// Serves selection requests for `ms` milliseconds, or until a client message of `awaited`
// arrives (answers 1 then), or, with `awaited` None and `until_paths`, until the paths are given.
static int serve_until(Atom awaited, int until_paths, int ms) {
    // Polls instead of blocking, so a silent target only costs the time limit. Each round waits at
    // most 10 ms in select yet always counts 10, so 5000 allows at most 500 rounds.
    int fd = ConnectionNumber(display);
    for (int waited = 0; waited < ms;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                answer_selection(&event.xselectionrequest);
            } else if (event.type == ClientMessage && awaited != None &&
                       event.xclient.message_type == awaited) {
                return 1;
            }
        }
        // Checked after the queue is drained, so a request answered in this same batch already
        // ends the wait.
        if (until_paths && paths_given) return 1;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        struct timeval step = {0, 10000};
        select(fd + 1, &fds, NULL, NULL, &step);
        waited += 10;
    }
    return 0;
}

static int serve(Atom awaited, int ms) {
    return serve_until(awaited, 0, ms);
}

static void append_uri(char** out, size_t* size, const char* path) {
    static const char hex[] = "0123456789ABCDEF";
    size_t needed = strlen("file://") + 3 * strlen(path) + 3;
    *out = realloc(*out, *size + needed);
    char* p = *out + *size;
    p += sprintf(p, "file://");
    for (const unsigned char* c = (const unsigned char*)path; *c != '\0'; ++c) {
        if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') ||
            strchr("/-._~", *c) != NULL) {
            *p++ = (char)*c;
        } else {
            *p++ = '%';
            *p++ = hex[*c >> 4];
            *p++ = hex[*c & 15];
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    *p = '\0';
    *size = (size_t)(p - *out);
}

int main(int argc, char** argv) {
    if (argc < 6) {
        fprintf(stderr, "usage: xdnd_drop WINDOW X Y drop|leave PATH...\n");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xdnd_drop: cannot open display\n");
        return 1;
    }
    target = (Window)strtoul(argv[1], NULL, 0);
    int x = atoi(argv[2]);
    int y = atoi(argv[3]);
    int drop = strcmp(argv[4], "drop") == 0;
    size_t size = 0;
    // Starts from a one-byte empty string, so append_uri always extends a NUL-terminated buffer.
    uri_text = calloc(1, 1);
    for (int i = 5; i < argc; ++i) append_uri(&uri_text, &size, argv[i]);

    xdnd_enter = XInternAtom(display, "XdndEnter", False);
    xdnd_position = XInternAtom(display, "XdndPosition", False);
    xdnd_status = XInternAtom(display, "XdndStatus", False);
    xdnd_drop = XInternAtom(display, "XdndDrop", False);
    xdnd_finished = XInternAtom(display, "XdndFinished", False);
    xdnd_leave = XInternAtom(display, "XdndLeave", False);
    xdnd_selection = XInternAtom(display, "XdndSelection", False);
    xdnd_action_copy = XInternAtom(display, "XdndActionCopy", False);
    uri_list = XInternAtom(display, "text/uri-list", False);
    targets_atom = XInternAtom(display, "TARGETS", False);

    Window root = DefaultRootWindow(display);
    // A 1×1 window that is never mapped; it exists only to own XdndSelection and to be named as
    // the source in every message.
    source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, xdnd_selection, source, CurrentTime);

    int rx = 0, ry = 0;
    Window child;
    // XdndPosition takes root coordinates. A target at root (100, 200) with X=10 and Y=20 gives rx
    // 110 and ry 220.
    XTranslateCoordinates(display, target, root, x, y, &rx, &ry, &child);

    // The top byte of l[1] is protocol version 5. Bit 0 is clear, so the types are the three in
    // l[2..4], and only text/uri-list is given.
    send_message(xdnd_enter, 5L << 24, (long)uri_list, 0, 0);
    // The position packs x into the high 16 bits and y into the low ones, (110 << 16) | 220. The
    // copy action goes in l[4].
    send_message(xdnd_position, 0, ((long)rx << 16) | ry, CurrentTime, (long)xdnd_action_copy);
    // Any XdndStatus counts as the answer; whether the target accepted the drop is not checked.
    if (!serve(xdnd_status, 5000)) {
        fprintf(stderr, "xdnd_drop: no status for the first position\n");
        return 1;
    }
    // The target fetches the paths when the drag enters; the next step waits for that.
    if (!serve_until(None, 1, 5000)) {
        fprintf(stderr, "xdnd_drop: the target never asked for the paths\n");
        return 1;
    }
    // Keeps answering selection requests for another 50 ms before the second move.
    serve(None, 50);
    send_message(xdnd_position, 0, ((long)(rx + 5) << 16) | (ry + 5), CurrentTime,
                 (long)xdnd_action_copy);
    if (!serve(xdnd_status, 5000)) {
        fprintf(stderr, "xdnd_drop: no status for the second position\n");
        return 1;
    }
    if (drop) {
        // l[2] is the drop's timestamp. The target replies XdndFinished once it has taken the
        // data, and it may ask for the selection again before that.
        send_message(xdnd_drop, 0, CurrentTime, 0, 0);
        if (!serve(xdnd_finished, 5000)) {
            fprintf(stderr, "xdnd_drop: the drop was never finished\n");
            return 1;
        }
    } else {
        send_message(xdnd_leave, 0, 0, 0, 0);
        // XdndLeave has no reply. Serving for 100 ms still answers any selection request already
        // on its way before the display closes.
        serve(None, 100);
    }
    XCloseDisplay(display);
    return 0;
}
