#!/usr/bin/python3
"""The running program as a screen reader reads it through AT-SPI: the names and roles of its
controls in window order, the panes' text through the text interface, "Bağlan" pressed through
the action interface, a text-inserted event for an arrival, and a flood with the reader listening
(a few announcements a second, the window answering all along).

    atspi_check.py PROGRAM       (inside tests/a11y/session.sh)
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi
from gi.repository import GLib

FLOOD_BYTES = 256 << 20
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, flush=True)
    return ok


def pump(until, timeout):
    """Runs the GLib loop (which delivers AT-SPI events) until until() holds or timeout passes."""
    ctx = GLib.MainContext.default()
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        while ctx.pending():
            ctx.iteration(False)
        if until():
            return True
        time.sleep(0.01)
    return until()


def find_app():
    found = []

    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.name == "miraven":
                found.append(a)
                return True
        return False

    pump(look, 20)
    return found[0] if found else None


def walk(o, out):
    out.append(o)
    for i in range(o.childCount):
        c = o.getChildAtIndex(i)
        if c is not None:
            walk(c, out)
    return out


def pane_text(o):
    t = o.queryText()
    return t.getText(0, t.characterCount)


def main():
    program_dir = tempfile.mkdtemp()
    program = os.path.join(program_dir, "miraven")
    shutil.copy(sys.argv[1], program)  # its settings file goes beside it, in the temporary folder

    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    port = server.getsockname()[1]
    proc = subprocess.Popen([program, "127.0.0.1", str(port)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = find_app()
        if not check(app is not None, "the program is not on the accessibility bus"):
            return
        objects = walk(app, [])
        shown = [(o.getRoleName(), o.name) for o in objects
                 if o.getRoleName() in ("label", "text", "push button", "check box", "panel", "status bar")]
        expected = ([("label", "IP:"), ("text", "IP:"), ("label", "Port:"), ("text", "Port:"),
                     ("push button", "Bağlan"), ("push button", "Bağlantı Kes"), ("push button", "Temizle"),
                     ("text", "Gönderilecek metin"), ("check box", "#13+#10"), ("push button", "Gönder"),
                     ("panel", "Makro")] + [("push button", "M%d" % i) for i in range(1, 11)] +
                    [("push button", "Yardım"), ("panel", "Gönderilen"), ("text", "Gönderilen"),
                     ("panel", "Gelen"), ("text", "Gelen metin"), ("text", "Gelen ondalık"), ("status bar", "")])
        shown_main = [s for s in shown if s != ("label", "")]
        check(shown_main == expected, "the tree's names and roles: %r" % shown_main)
        by_name = {}
        for o in objects:
            by_name.setdefault((o.getRoleName(), o.name), o)
        sent = by_name[("text", "Gönderilen")]
        received = by_name[("text", "Gelen metin")]
        decimal = by_name[("text", "Gelen ondalık")]
        for pane in (sent, received, decimal):
            states = pane.getState()
            check(states.contains(pyatspi.STATE_MULTI_LINE) and not states.contains(pyatspi.STATE_EDITABLE),
                  "%s is read-only multi-line text" % pane.name)

        inserts = []

        def on_insert(e):
            inserts.append((time.monotonic(), e.source.name, e.detail1, e.any_data))

        pyatspi.Registry.registerEventListener(on_insert, "object:text-changed:insert")

        connect = by_name[("push button", "Bağlan")]
        action = connect.queryAction()
        check(action.getName(0) in ("press", "Press"), "Bağlan's action is press: %r" % action.getName(0))
        action.doAction(0)
        server.settimeout(10)
        peer, _ = server.accept()
        check(pump(lambda: "127.0.0.1 Bağlanıldı." in pane_text(sent), 10),
              "the sent pane reads the connected status line: %r" % pane_text(sent))

        arrival = "ĞÜŞİÖÇ".encode("cp1254") + b"\x01\x02AB\r\n"
        peer.sendall(arrival)
        check(pump(lambda: pane_text(received).endswith("\r\n"), 10), "the arrival is read from the received pane")
        text = pane_text(received)
        check(len(text) == len(arrival) and text.startswith("ĞÜŞİÖÇ") and text.endswith("AB\r\n"),
              "the received pane reads as it shows, one character per byte: %r" % text)
        check(pane_text(decimal).startswith("208-220-222-221-214-199-1-2-65-66-13-10-"),
              "the decimal pane reads as its digits: %r" % pane_text(decimal))
        check(pump(lambda: any(n == "Gelen metin" and d.startswith("ĞÜŞİÖÇ") for _, n, _, d in inserts), 5),
              "a text-inserted event told the arrival: %r" % inserts)

        # A flood with the reader listening.
        inserts.clear()
        block = bytes(range(32, 127)) * 700
        done = threading.Event()

        def flood():
            for _ in range(FLOOD_BYTES // len(block)):
                peer.sendall(block)
            done.set()

        started = time.monotonic()
        threading.Thread(target=flood, daemon=True).start()
        slowest = 0.0
        while not done.is_set() and time.monotonic() - started < 120:
            asked = time.monotonic()
            check(connect.name == "Bağlan", "the window answers during the flood")
            slowest = max(slowest, time.monotonic() - asked)
            pump(lambda: False, 0.2)
        check(done.is_set(), "the flood went through within two minutes")
        seconds = time.monotonic() - started
        pump(lambda: False, 1.0)  # the last announcement, after the flood
        told = [i for i in inserts if i[1] == "Gelen metin"]
        rate = len(told) / max(seconds, 1.0)
        print("flood of %d MiB in %.1f s: %d announcements of the received pane (%.1f a second), "
              "the slowest answer of the window %.0f ms" % (FLOOD_BYTES >> 20, seconds, len(told), rate,
                                                            slowest * 1000), flush=True)
        check(rate <= 5, "at most a few announcements a second: %.1f" % rate)
        check(slowest < 5, "the window answered within 5 s all along: %.1f s" % slowest)
        check(bool(told) and told[-1][3].endswith(block[-20:].decode()), "the last of the flood was told")
        peer.close()
    finally:
        proc.terminate()
        proc.wait(10)
        shutil.rmtree(program_dir, ignore_errors=True)


main()
if failures:
    sys.exit(1)
print("AT-SPI check passed")
