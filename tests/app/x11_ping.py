#!/usr/bin/env python3
# Asks an X11 window whether its program still answers, the way a window manager does: a
# _NET_WM_PING client message, which the program's user-interface thread sends back to the root
# window. A program whose event loop is stuck never answers.
# usage: x11_ping.py WINDOW_ID [SECONDS]   (DISPLAY from the environment; default 10 s)
# Exit 0 when it answered, 1 when it did not in time, 2 on bad use or no display.
import ctypes
import ctypes.util
import select
import sys
import time

# No bytecode cache for the sibling script in the source tree.
sys.dont_write_bytecode = True
from x11_close import CLIENT_MESSAGE, XEvent  # noqa: E402

STRUCTURE_NOTIFY_MASK = 1 << 17


def open_x11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    functions = {
        "XOpenDisplay": (ctypes.c_void_p, [ctypes.c_char_p]),
        "XInternAtom": (ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]),
        "XDefaultRootWindow": (ctypes.c_ulong, [ctypes.c_void_p]),
        "XSelectInput": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]),
        "XSendEvent": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(XEvent)]),
        "XFlush": (ctypes.c_int, [ctypes.c_void_p]),
        "XConnectionNumber": (ctypes.c_int, [ctypes.c_void_p]),
        "XPending": (ctypes.c_int, [ctypes.c_void_p]),
        "XNextEvent": (ctypes.c_int, [ctypes.c_void_p, ctypes.POINTER(XEvent)]),
        "XCloseDisplay": (ctypes.c_int, [ctypes.c_void_p]),
    }
    for name, (result, arguments) in functions.items():
        getattr(x11, name).restype = result
        getattr(x11, name).argtypes = arguments
    return x11


def is_answer(event, window, ping):
    return (event.xclient.type == CLIENT_MESSAGE and event.xclient.data.l[0] == ping
            and event.xclient.data.l[2] == window)


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write("usage: x11_ping.py WINDOW_ID [SECONDS]\n")
        return 2
    window = int(sys.argv[1], 0)
    seconds = float(sys.argv[2]) if len(sys.argv) == 3 else 10.0
    x11 = open_x11()

    display = x11.XOpenDisplay(None)
    if not display:
        sys.stderr.write("x11_ping.py: cannot open the display\n")
        return 2
    root = x11.XDefaultRootWindow(display)
    # The answer goes to the root window for those who listen to its structure, which needs no
    # window manager's rights.
    x11.XSelectInput(display, root, STRUCTURE_NOTIFY_MASK)
    ping = x11.XInternAtom(display, b"_NET_WM_PING", 0)
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data.l[0] = ping
    event.xclient.data.l[1] = 0  # CurrentTime
    event.xclient.data.l[2] = window
    if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
        x11.XCloseDisplay(display)
        return 1
    x11.XFlush(display)

    deadline = time.monotonic() + seconds
    connection = x11.XConnectionNumber(display)
    reply = XEvent()
    while True:
        while x11.XPending(display) > 0:
            x11.XNextEvent(display, ctypes.byref(reply))
            if is_answer(reply, window, ping):
                x11.XCloseDisplay(display)
                return 0
        left = deadline - time.monotonic()
        if left <= 0:
            x11.XCloseDisplay(display)
            return 1
        select.select([connection], [], [], left)


if __name__ == "__main__":
    sys.exit(main())
