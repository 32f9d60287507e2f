#!/usr/bin/env python3
"""Checks who may include whom in src/ and platform/; prints each wrong include and fails.

Every include is resolved the way the compiler would (a quoted one beside its file first, then the
include roots src/ and the checkout), so "../platform/x.hpp" counts the same as "platform/x.hpp".
An include that names no file of the tree is a library or generated header; if its first folder is
a room's name (the generated samples/*.inc), it counts as that room.
"""

import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

# Room -> the rooms it may include. The arrows follow the libraries' link order in CMakeLists.txt.
# src/lib is the wiring room: it hands the dispatcher to the platform's core. The window backend
# (platform/window) sits over the core, and src/window starts the window over both; nothing
# else reaches them, so the headless host and the tests of the core link no window library.
PROGRAM = {"src/common", "src/parser", "src/flipkart", "src/samples", "src/lib"}
ALLOWED = {
    "src/common": {"src/common"},
    "src/parser": {"src/common", "src/parser"},
    "src/flipkart": {"src/common", "src/flipkart"},
    "src/samples": {"src/common", "src/parser", "src/flipkart", "src/samples"},
    "src/lib": PROGRAM | {"platform"},
    "src/window": PROGRAM | {"platform", "platform/window", "src/window"},
    "platform": {"platform"},
    "platform/window": {"platform", "platform/window"},
}
# The two entry points sit in src/ itself and wire the program to the platform: the window's
# reaches everything, the headless host's no window room.
ENTRY_POINTS = {
    "src/main.cpp": set(ALLOWED),
    "src/headless_main.cpp": PROGRAM | {"platform"},
}

# Library headers a room must not reach for: the analysis rooms know no host and no database, and
# no JSON reader either, since the command adapters of src/lib read the arguments for them.
HOST_AND_DATABASE = ("sqlite3.h", "gtk/", "gdk/", "glib", "gio/", "webkit2/", "jsc/", "libsoup/")
JSON_READER = ("nlohmann/",)
# The core links none of the window's libraries (GLib's own core, for its address parser, it may).
WINDOW_LIBRARIES = ("gtk/", "gdk/", "gio/", "gobject/", "glib-object.h", "webkit2/", "jsc/",
                    "libsoup/")
ANALYSIS = [(JSON_READER, "takes plain values; src/lib reads the JSON"),
            (HOST_AND_DATABASE, "may reach neither the host nor the database")]
CORE = [(WINDOW_LIBRARIES, "may reach none of the window's libraries (platform/window does)")]
FORBIDDEN_LIBRARIES = {
    "src/common": ANALYSIS,
    "src/parser": ANALYSIS,
    "src/flipkart": ANALYSIS,
    "src/samples": ANALYSIS,
    "src/lib": CORE,
    "platform": CORE,
    "src/headless_main.cpp": CORE,
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_ENDINGS = (".cpp", ".hpp", ".h", ".c", ".inc")


def room_of(relative):
    """The room a path of the tree (relative to the checkout, with /) belongs to, or None."""
    if relative.startswith("platform/window/"):
        return "platform/window"
    if relative.startswith("platform/"):
        return "platform"
    parts = relative.split("/")
    if len(parts) >= 3 and parts[0] == "src" and "/".join(parts[:2]) in ALLOWED:
        return "/".join(parts[:2])
    return None


def resolve(including_dir, quoted, name):
    """The included file as a path relative to the checkout, or None when the tree has no such file."""
    candidates = [os.path.join(including_dir, name)] if quoted else []
    candidates += [os.path.join(ROOT, "src", name), os.path.join(ROOT, name)]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.relpath(os.path.realpath(candidate), ROOT).replace(os.sep, "/")
    return None


def target_room(including_dir, quoted, name):
    resolved = resolve(including_dir, quoted, name)
    if resolved is not None:
        return room_of(resolved) or resolved
    first = name.split("/")[0]
    for room in ALLOWED:
        if room.split("/")[-1] == first:
            return room
    return None


def source_files():
    for top in ("src", "platform"):
        for folder, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(SOURCE_ENDINGS):
                    yield os.path.join(folder, f)


def main():
    faults = []
    for path in source_files():
        relative = os.path.relpath(path, ROOT).replace(os.sep, "/")
        room = relative if relative in ENTRY_POINTS else room_of(relative)
        if room is None:
            faults.append(f"{relative}: lies in no room that the include rules know")
            continue
        allowed_rooms = ENTRY_POINTS.get(relative) or ALLOWED[room]
        with open(path, encoding="utf-8", errors="replace") as text:
            lines = text.read().splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, name = match.group(1) == '"', match.group(2)
            closing = '"' if quoted else ">"
            where = f"{relative}:{number}: #include {match.group(1)}{name}{closing}"
            target = target_room(os.path.dirname(path), quoted, name)
            if target is None:
                for prefixes, why in FORBIDDEN_LIBRARIES.get(room, ()):
                    if name.startswith(prefixes):
                        faults.append(f"{where}: {room} {why}")
                        break
            elif target not in allowed_rooms:
                allowed = ", ".join(sorted(allowed_rooms))
                faults.append(f"{where}: {room} may include only {allowed}, not {target}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include(s) break who may include whom (ALLOWED in {sys.argv[0]})",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
