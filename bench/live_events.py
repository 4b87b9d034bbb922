"""Which accessibility events a real browser sends for each kind of change to a
chat page, and whether they carry the page's text. A measurement for deciding
how far a re-read can trust events: the agent itself never subscribes to
these (they bring the text of every window, private ones included).

Starts its own desktop, opens the driven Claude page in Chromium (or, with
ZEL_BENCH_BROWSER=firefox, in Firefox), reads it once with zel-capture (a
browser builds its tree for a reader only once one asks), registers every
object event with the registry, and watches the accessibility bus's signals
while the page is changed: a text edited in place, a word streamed into an
answer, a turn appended, text put beside a message's paragraphs, a code block
added, a turn removed.

    /usr/bin/python3 bench/live_events.py"""

import collections
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "live"))
from live_desktop import Desktop, Lines, accessibility_bus, wait_for  # noqa: E402

from gi.repository import GLib  # noqa: E402

CAPTURE = os.environ.get("ZEL_CAPTURE", os.path.join(ROOT, "build", "release", "src", "tools", "zel-capture"))
CHAT = "11111111-2222-4333-8444-555555555555"
FIREFOX = os.environ.get("ZEL_BENCH_BROWSER") == "firefox"
BUNDLE = "org.mozilla.firefox" if FIREFOX else "com.google.Chrome"

# Each change carries a marker word: whether it shows up in a signal tells
# whether the events carried the text.
CHANGES = [
    ("text edited in place", {"op": "edit", "turn": 2, "text": "edited MARKEREDIT"}, "MARKEREDIT"),
    ("a word streamed", {"op": "stream", "turn": 3, "word": "MARKERSTREAM"}, "MARKERSTREAM"),
    ("a turn appended", {"op": "append", "turn": 0, "text": "appended MARKERAPPEND"}, "MARKERAPPEND"),
    ("bare text by blocks", {"op": "aside", "turn": 3, "text": "aside MARKERASIDE"}, "MARKERASIDE"),
    ("a code block added", {"op": "code", "turn": 4, "text": "code MARKERCODE"}, "MARKERCODE"),
    ("a turn removed", {"op": "remove", "turn": 1}, None),
]


def signals(lines):
    """Counts of interface.member:detail among dbus-monitor's lines."""
    counts = collections.Counter()
    for i, line in enumerate(lines):
        if not line.startswith("signal"):
            continue
        member = line.split("member=")[1].split()[0]
        interface = line.split("interface=")[1].split(";")[0].split(".")[-1]
        detail = next((l.strip()[7:].strip('"') for l in lines[i + 1:i + 3] if l.strip().startswith("string")), "")
        counts["%s.%s:%s" % (interface, member, detail)] += 1
    return counts


def main():
    desktop = Desktop()
    try:
        desktop.open()
        desktop.set_accessibility(True)
        desktop.drive_afresh()
        url = "https://claude.ai/chat/" + CHAT + "?driven"
        if FIREFOX:
            desktop.firefox(desktop.firefox_profile("events"), [url])
        else:
            desktop.chromium([url], profile="events")
        desktop.wait_for_window(CHAT, browser="Firefox" if FIREFOX else "Chromium")
        wait_for("the chat page loaded", lambda: desktop.requested("claude.ai", "/zel-steps"), 60)
        subprocess.run([CAPTURE, "record", "--app", BUNDLE], env=desktop.env, stdout=subprocess.DEVNULL, timeout=60,
                       check=True)
        address = desktop.accessibility_address()
        bus = accessibility_bus(desktop.env["DBUS_SESSION_BUS_ADDRESS"])
        monitor = desktop.start("dbus-monitor", ["dbus-monitor", "--address", address, "type='signal'"],
                                stdout=subprocess.PIPE)
        seen = Lines(monitor.stdout)
        wait_for("the monitor to watch", lambda: seen.lines, 10)
        bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                      "RegisterEvent", GLib.Variant("(sass)", ("object:", [], "")), None, 0, 5000, None)
        # The browsers hear of the registration through the registry's signal.
        wait_for("the registration", lambda: any("EventListenerRegistered" in l for l in seen.lines), 10)
        time.sleep(1)  # a benchmark measures over time; tests never sleep
        for what, step, marker in CHANGES:
            start = len(seen.lines)
            desktop.drive(dict({"text": "", "word": "", "y": 0}, **step))
            # Events of a change come within a moment of it; a benchmark
            # waits that moment rather than for a condition it cannot know.
            wait_for("events of " + what, lambda: len(seen.lines) > start, 10)
            time.sleep(1)
            lines = list(seen.lines)[start:]
            carried = marker is not None and any(marker in l for l in lines)
            print("%-22s %s%s" % (what, dict(signals(lines)), "  (carries the text)" if carried else ""))
        desktop.stop(monitor)
    finally:
        desktop.close()


if __name__ == "__main__":
    main()
