"""What the agent costs while one browser in front shows many chat windows:
starts its own desktop (as bench/live_read.py does), a Chromium (or, with
ZEL_BENCH_BROWSER=firefox, a Firefox) with WINDOWS windows of a TURNS-turn
Claude chat each (distinct chats), runs zel-ax serve, and reports the CPU of
the agent, the browser and the bus daemon once a line of the agent holds
every window's chat, the idle browser (before and after) subtracted. Each
window is brought to the front once first: Chromium builds no accessible
tree for the page of a window never shown.

    /usr/bin/python3 bench/live_windows.py [WINDOWS] [TURNS] [SERVE_SECONDS]

Defaults: 20 windows of 400 turns (200 pairs), 30 seconds. The last window is
brought to the front (ZEL_BENCH_BACKGROUND=1: another application's window is), as bench/live_read.py does. ZEL_BENCH_PERF=FILE records
the agent over the serve window, as bench/live_read.py does. Then the bus calls of a
read are counted through the bus for 30 s (ZEL_BENCH_NOCALLS=1 leaves that out).

ZEL_BENCH_AGAINST=OTHER_ZEL_AX compares two agents instead: this build's and
OTHER_ZEL_AX (another build's `zel-ax`) run in turn on the same windows,
ZEL_BENCH_ROUNDS times each (2), and each one's CPU and the browser's are
printed for SECONDS after its first line with every chat. The idle browser
drifts from one minute to the next by more than a change to the agent
saves; agents in turn on one desktop see the same drift."""

import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "live"))
import live_read  # noqa: E402
from live_desktop import Desktop  # noqa: E402


def in_turn(desktop, agents, seconds, chats_read, rounds):
    """Each of `agents` (name: path) serves in turn, `rounds` times: its CPU
    and the browser's over `seconds` from its first line with `chats_read`
    chats (or, when the browser shows fewer, once no line has held more for
    20 s)."""
    for r in range(rounds):
        for name, path in agents.items():
            agent = live_read.Agent(desktop, path, ["--chat-browsers", live_read.BUNDLE] + live_read.EVERY)
            held = live_read.wait_for_chats(agent, chats_read)
            first = live_read.cpu_seconds(agent.process.pid)
            before = live_read.desktop_cpu(desktop)
            time.sleep(seconds)  # a benchmark measures over time; tests never sleep
            used = live_read.cpu_seconds(agent.process.pid) - first
            after = live_read.desktop_cpu(desktop)
            agent.stop()
            share = lambda cpu: 100 * cpu / seconds
            print("round %d, %s (%s): %% of one core over %.0f s after a line with %d chats: agent %.2f, "
                  "bus daemon %.2f, browser %.2f" % (r + 1, name, path, seconds, held, share(used),
                                                    share(after["bus daemon"] - before["bus daemon"]),
                                                    share(after["browser"] - before["browser"])), flush=True)


def readable(desktop):
    """How many of the browser's windows one read as serve makes it reads
    whole (zel-capture explain); the read also turns the browser's
    accessibility on."""
    out = subprocess.run([os.path.join(live_read.BIN, "src", "tools", "zel-capture"), "explain", "--app", live_read.BUNDLE,
                          "--chat-browsers", live_read.BUNDLE], env=desktop.env, capture_output=True, text=True,
                         timeout=300)
    lines = [json.loads(line) for line in out.stdout.splitlines() if line.strip()]
    return sum(1 for line in lines if line.get("outcome") == "read" and line.get("found") == "conversation")


def main():
    windows = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    turns = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    pages = live_read.page_folder({"claude.ai.html": live_read.long_chat(turns)})
    chats = ["4f3e2d1c-0b9a-4876-a5b4-%012x" % i for i in range(windows)]
    desktop = Desktop(pages)
    try:
        desktop.open()
        desktop.window_manager()
        desktop.set_accessibility(True)
        profile = desktop.firefox_profile("windows") if live_read.FIREFOX else None
        for i, chat in enumerate(chats):
            url = "https://claude.ai/chat/" + chat
            if live_read.FIREFOX:
                desktop.firefox(profile, ([] if i == 0 else ["--new-window"]) + [url])
            else:
                desktop.chromium(([] if i == 0 else ["--new-window"]) + [url])
            desktop.wait_for_window(chat, seconds=120)
        print("%d windows of a %d-turn chat" % (windows, turns), flush=True)
        # The browser lays out its pages for a while after their windows
        # show: the idle figure serve is held against is taken after that.
        time.sleep(20)
        # Each window in front once, as a person going through them, once
        # something has read the browser: Chromium builds no accessible tree
        # for the page of a window not shown since its accessibility came on
        # (a window in front before that stays an empty document without an
        # address: 7 of 20 were, and went unread, until windows were shown
        # after a first read).
        readable(desktop)
        for chat in chats:
            desktop.bring_to_front(chat)
        live_read.to_front(desktop, chats[-1])
        read = readable(desktop)
        print("%d of %d windows show a chat the agent reads" % (read, windows), flush=True)
        if read < windows:
            sys.exit("fewer windows to read than the benchmark is for: its figures would be of %d" % read)
        if os.environ.get("ZEL_BENCH_AGAINST"):
            agents = {"this build": os.path.join(live_read.BIN, "src", "agent", "zel-ax"),
                      "the other": os.environ["ZEL_BENCH_AGAINST"]}
            in_turn(desktop, agents, seconds, windows, int(os.environ.get("ZEL_BENCH_ROUNDS", "2")))
            return
        live_read.serve(desktop, "%d chat windows, the browser %s" % (windows, live_read.WHERE), seconds,
                        record=live_read.PERF, chats_read=windows)
        if not os.environ.get("ZEL_BENCH_NOCALLS"):
            live_read.serve_calls(desktop, 30)
    finally:
        desktop.close()
        shutil.rmtree(pages, ignore_errors=True)


if __name__ == "__main__":
    main()
