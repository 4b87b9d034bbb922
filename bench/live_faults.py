"""What zel-ax serve prints when a read of a long chat is cut short, on a real
browser: the browser killed in the middle of the first read, the browser
killed after a good read and started again (read while it builds the page
anew), the accessibility bus daemon killed in the middle of a read. For each
fault, over several runs, the chat lines printed in the seconds after it:
each line's read status, the turns of its chat, and whether they are the
chat as a cold read shows it ("whole"; "prefix" while a page is built anew)
or not ("DAMAGED"). Every call goes through the accessibility bus, where a
monitor counts them: that is how a read is cut where it is.

    /usr/bin/python3 bench/live_faults.py [TURNS] [RUNS] [SECONDS]

Defaults: 3,000 turns, 3 runs, 30 seconds. ZEL_BENCH_BROWSER=firefox runs
the restart fault on Firefox (the others need Chromium's own process group)."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "live"))
sys.path.insert(0, HERE)
from live_desktop import PAGES, Agent, Desktop, wait_for  # noqa: E402
from live_read import long_chat  # noqa: E402

BIN = os.path.join(ROOT, "build", "release")
ZEL_AX = os.path.join(BIN, "src", "agent", "zel-ax")
CAPTURE = os.path.join(BIN, "src", "tools", "zel-capture")
CHAT = "4f3e2d1c-0b9a-4876-a5b4-c3d2e1f0a9b8"
FIREFOX = os.environ.get("ZEL_BENCH_BROWSER") == "firefox"
BUNDLE = "org.mozilla.firefox" if FIREFOX else "com.google.Chrome"


def cold_read(desktop):
    """The chat's turns, read whole by a process of its own, twice alike (the
    browser has built the whole page). A chat longer than the element budget
    is read as far as the budget goes, by the agent too."""
    last = []

    def read():
        out = os.path.join(desktop.dir, "cold.json")
        with open(out, "w") as f:
            r = subprocess.run([CAPTURE, "record", "--app", BUNDLE], env=desktop.env, stdout=f,
                               stderr=subprocess.PIPE, text=True, timeout=300)
        if r.returncode != 0 or r.stderr:
            return None
        r = subprocess.run([CAPTURE, "extract", "--app", BUNDLE, out], capture_output=True, text=True, timeout=300)
        chats = [json.loads(l) for l in r.stdout.splitlines() if l.strip() and l.strip() != "null"]
        turns = [[t["role"], t["text"]] for t in chats[0]["turns"]] if chats else []
        same = turns and turns == last
        last[:] = turns
        return turns if same else None
    return wait_for("two whole cold reads alike", read, 300, every=1)


def verdict(line, turns):
    if line["read"] != "ok" or not line["chats"]:
        return "%s(no chat)" % line["read"]
    words = []
    for chat in line["chats"]:
        read = [[t["role"], t["text"]] for t in chat["turns"]]
        mark = "whole" if read == turns else "prefix" if read == turns[:len(read)] else "DAMAGED"
        words.append("%d turns %s%s" % (len(read), mark, ", incomplete" if chat.get("incomplete") else ""))
    return "ok(%s)" % "; ".join(words)


def browser(desktop, profile):
    """The browser with the chat, on the same profile each time it starts."""
    url = "https://claude.ai/chat/" + CHAT
    if FIREFOX:
        made = getattr(desktop, "bench_profiles", {})
        desktop.bench_profiles = made
        if profile not in made:
            made[profile] = desktop.firefox_profile(profile)
        return desktop.firefox(made[profile], [url])
    return desktop.chromium([url], profile=profile)


def one_run(fault, turns_wanted, seconds):
    pages = tempfile.mkdtemp(prefix="zel-faults-pages-")
    for name in os.listdir(PAGES):
        shutil.copy(os.path.join(PAGES, name), pages)
    with open(os.path.join(pages, "claude.ai.html"), "w") as f:
        f.write(long_chat(turns_wanted))
    desktop = Desktop(pages=pages)
    agent = None
    try:
        desktop.open()
        desktop.set_accessibility(True)
        b = browser(desktop, "faults")
        desktop.wait_for_window(CHAT, 120, browser="Firefox" if FIREFOX else "Chromium")
        turns = cold_read(desktop)
        calls = desktop.count_calls()
        start = calls()
        agent = Agent(desktop, ZEL_AX, ["--every", "3", "--apps", BUNDLE, "--chat-browsers", BUNDLE],
                      env=dict(desktop.env, ZEL_AX_ATSPI_THROUGH_BUS="1"))
        if fault == "killed in the first read":
            # Well into the first read's walk of the page.
            wait_for("the first read under way", lambda: calls() - start >= 3000, 120, every=0.005)
        else:
            wait_for("a chat line", lambda: any(l.get("chats") for l in agent.chat_lines(BUNDLE)), 300)
            mark = calls()
            wait_for("a read under way", lambda: calls() - mark >= 300, 120, every=0.005)
        printed = len(agent.chat_lines(BUNDLE))
        if fault == "bus daemon killed mid-read":
            desktop.restart_accessibility_bus()
        else:
            os.killpg(b.pid, signal.SIGKILL)
            desktop.stop(b)
            if fault == "killed after a read, started again":
                b = browser(desktop, "faults")
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(0.5)
        return [verdict(l, turns) for l in agent.chat_lines(BUNDLE)[printed:]]
    finally:
        if agent:
            agent.stop()
        desktop.close()
        shutil.rmtree(pages, ignore_errors=True)


def main():
    turns = int(sys.argv[1]) if len(sys.argv) > 1 else 3000
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    faults = ["killed after a read, started again"] if FIREFOX else [
        "killed in the first read", "killed after a read, started again", "bus daemon killed mid-read"]
    print("%s, a %d-turn chat, zel-ax serve --every 3; the lines of the %g s after each fault"
          % ("Firefox" if FIREFOX else "Chromium", turns, seconds))
    for fault in faults:
        for run in range(1, runs + 1):
            print("%s, run %d: %s" % (fault, run, " | ".join(one_run(fault, turns, seconds)) or "(no line)"),
                  flush=True)


if __name__ == "__main__":
    main()
