"""Reading speed of the Linux backend on a real browser, and what the agent
costs while a browser is open. Starts its own desktop (Xvfb, buses, HTTPS for
the chat hosts), a Chromium (or, with ZEL_BENCH_BROWSER=firefox, a Firefox)
with a long Claude chat in one window and a news page in another, then runs
atspi_read_bench (the backend's walk next to a naive synchronous libatspi
walk, and the cost of refusing the news page) and zel-ax serve for a while,
reporting its CPU time next to the browser's with no agent running, and the
bus calls each of its reads makes (in a run of its own through the bus,
where a monitor sees them).

    /usr/bin/python3 bench/live_read.py [TURNS] [SERVE_SECONDS] [NEWS_STORIES]

Defaults: 300 turns (several thousand elements), 60 seconds, 10,000 stories
on the news page (about 60,000 elements: what refusing a large page costs).
A window manager runs on the desktop and the chat's window is brought to the
front, as a person switching to it would: serve reads it on the front
interval. ZEL_BENCH_BACKGROUND=1 puts a window of another application (an
xmessage) in front instead: serve reads the chat on the background interval
(the calls run's reads tell the cadence).
serve runs with `--every 3` (a read every 3 s in front, where the agent's own default is 4 s:
the goals are stated at 3); ZEL_BENCH_EVERY=N passes `--every N` instead. Measure over
several minutes: each page part is read again once a minute whatever else happens.
ZEL_BENCH_PERF=FILE records the agent with `perf record` (DWARF call graphs) over the first
serve window, into FILE (for `perf report -i FILE`); ZEL_BENCH_READ_PERF=FILE the same over
atspi_read_bench's whole run (the backend's reads). ZEL_BENCH_AB=PATH weighs this build's
first read against another build of atspi_read_bench (PATH) on the same page, in turns
(ZEL_BENCH_AB_ROUNDS, 5), and prints each one's medians; nothing else is measured then. Each
read's line ends with a digest of every text the walk was told ("tree"): two builds that read
the same tree print the same.
ZEL_BENCH_SERVE_ONLY=1 measures serve on the long chat alone (no read
benchmark, no short chat). ZEL_BENCH_CALLS_LOG=FILE writes every
call the monitor saw in the calls run, one line each (object path, interface, member), to
see which objects a read asks."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "live"))
from live_desktop import PAGES, Agent, Desktop, Lines, wait_for  # noqa: E402

BIN = os.path.join(ROOT, "build", "release")
CHAT = "4f3e2d1c-0b9a-4876-a5b4-c3d2e1f0a9b8"
FIREFOX = os.environ.get("ZEL_BENCH_BROWSER") == "firefox"
EVERY = ["--every", os.environ.get("ZEL_BENCH_EVERY") or "3"]
BACKGROUND = bool(os.environ.get("ZEL_BENCH_BACKGROUND"))
WHERE = "in the background" if BACKGROUND else "in front"
PERF = os.environ.get("ZEL_BENCH_PERF")
READ_PERF = os.environ.get("ZEL_BENCH_READ_PERF")
AB = os.environ.get("ZEL_BENCH_AB")
SERVE_ONLY = bool(os.environ.get("ZEL_BENCH_SERVE_ONLY"))
BUNDLE = "org.mozilla.firefox" if FIREFOX else "com.google.Chrome"
PROCESS = "firefox" if FIREFOX else "chromium"  # how the desktop names the browser's processes


def long_chat(turns):
    out = ['<!doctype html><html lang="en"><head><meta charset="utf-8"><title>{{id}} - Claude</title></head>'
           '<body><main class="main"><div role="group" class="flex-1 flex flex-col">']
    for i in range(1, turns + 1):
        mine = i % 2 == 1
        out.append('<div role="article" aria-label="Message %d of %d"><div role="group">' % (i, turns))
        out.append('<h2 class="sr-only">%s</h2>' % ("You said:" if mine else "Claude responded:"))
        if mine:
            out.append('<div role="group" class="font-user-message"><p class="whitespace-pre-wrap">Question %d about '
                       '<code>drift</code>?</p></div>' % i)
        else:
            out.append('<div role="group" class="font-claude-message">')
            for p in range(3):
                out.append('<p class="_Paragraph_1x2y">Answer %d, part %d: <em>probes</em> catch <strong>drift'
                           '</strong> early.</p>' % (i, p))
            out.append('<ul><li>first point</li><li>second point</li></ul></div>')
        out.append('<div role="toolbar"><button aria-label="Copy">c</button></div></div></div>')
    # The page changes when the benchmark says (tests/live/pages/zel-driver.js).
    out.append('</div></main><script src="/zel-driver.js"></script></body></html>')
    return "".join(out)


def long_news(stories):
    out = ['<!doctype html><html lang="en"><head><meta charset="utf-8"><title>{{id}} - News</title></head>'
           '<body><main><h1>Today\'s news {{id}}</h1>']
    for i in range(stories):
        out.append('<p>Story %d: <em>markets</em> moved and <a href="/s/%d">more</a> happened.</p>' % (i, i))
    out.append('</main></body></html>')
    return "".join(out)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def desktop_cpu(desktop):
    """CPU seconds of the browser's processes (its process group: Chromium
    rewrites its helpers' command lines and environments) and of the
    accessibility bus daemon."""
    groups = {p.pid for name, p in desktop.processes if name.startswith(PROCESS)}
    marked = set(desktop.leftovers())
    kinds = {"browser": 0.0, "bus daemon": 0.0}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        pid = int(name)
        try:
            with open("/proc/%d/stat" % pid) as f:
                group = int(f.read().rsplit(")", 1)[1].split()[2])
            if group in groups:
                kinds["browser"] += cpu_seconds(pid)
            elif pid in marked:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    if b"accessibility.conf" in f.read():
                        kinds["bus daemon"] += cpu_seconds(pid)
        except (OSError, IndexError, ValueError):
            continue
    return kinds


def bus_daemon(desktop):
    for pid in desktop.leftovers():
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if b"accessibility.conf" in f.read():
                    return pid
        except OSError:
            continue
    return 0


def read_bench(desktop, browser):
    """atspi_read_bench over the chat and the news page; when it asks, one new
    turn is added to the chat."""
    env = dict(desktop.env, ZEL_BENCH_BROWSER_GROUP=str(browser.pid), ZEL_BENCH_BUS_DAEMON=str(bus_daemon(desktop)),
               ZEL_BENCH_CHANGES="1", ZEL_BENCH_APP=BUNDLE)
    command = [os.path.join(BIN, "bench", "atspi_read_bench"), CHAT, "today - News"]
    if READ_PERF:
        command = ["perf", "record", "-q", "-F", "999", "--call-graph", "dwarf", "-o", READ_PERF, "--"] + command
    bench = subprocess.Popen(command, env=env,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    for line in bench.stdout:
        print(line, end="", flush=True)
        if line.startswith("change the page"):
            desktop.drive({"op": "append", "text": "A new answer about drift, added while the user reads."})
            bench.stdin.write("changed\n")
            bench.stdin.flush()
    desktop.drive({"op": "stop"})
    if bench.wait(timeout=600) != 0:
        raise SystemExit("atspi_read_bench failed")


def idle(desktop, seconds):
    """The browser's and the bus daemon's CPU with no agent running, as a
    share of a core: what serve's figures are read against."""
    before = desktop_cpu(desktop)
    time.sleep(seconds)
    after = desktop_cpu(desktop)
    return {k: 100 * (after[k] - before[k]) / seconds for k in before}


def serve_calls(desktop, seconds):
    """Bus calls per read of serve: the agent's calls all go through the bus
    here, where a monitor counts them; a read is a burst of calls."""
    monitor = desktop.start("dbus-monitor", ["dbus-monitor", "--address", desktop.accessibility_address(),
                                             "type='method_call'"], stdout=subprocess.PIPE)
    seen = Lines(monitor.stdout)
    time.sleep(1)  # the monitor watching; a benchmark measures over time
    agent = Agent(desktop, os.path.join(BIN, "src", "agent", "zel-ax"), ["--chat-browsers", BUNDLE] + EVERY,
                  env=dict(desktop.env, ZEL_AX_ATSPI_THROUGH_BUS="1"))
    time.sleep(seconds)
    agent.stop()
    desktop.stop(monitor)
    calls = [(float(line.split("time=")[1].split()[0]), line.split("member=")[1].split()[0])
             for line in list(seen.lines) if line.startswith("method call") and "member=Get" in line]
    if os.environ.get("ZEL_BENCH_CALLS_LOG"):
        with open(os.environ["ZEL_BENCH_CALLS_LOG"], "w") as log:
            log.writelines(line + "\n" for line in seen.lines if line.startswith("method call"))
    reads, last = [], None
    for t, member in calls:
        if last is None or t - last > 0.5:
            reads.append({})
        reads[-1][member] = reads[-1].get(member, 0) + 1
        last = t
    # The first read learns the page; the last may be cut short.
    steady = sorted(reads[1:-1], key=lambda r: sum(r.values())) or reads
    later = steady[len(steady) // 2] if steady else {}
    print("serve through the bus, %.0f s: %d reads; bus calls of the first %d, of a later one (median) %d: %s"
          % (seconds, len(reads), sum(reads[0].values()) if reads else 0, sum(later.values()),
             ", ".join("%s %d" % kv for kv in sorted(later.items(), key=lambda kv: -kv[1]))))


def to_front(desktop, part):
    """The window titled with `part` in front; when the chat is measured in
    the background, a window of another application (one with no accessible
    windows) in front of it, as a person who switched away from the browser
    has: the browser then reports none of its windows active."""
    if not BACKGROUND:
        desktop.bring_to_front(part)
        return
    desktop.start("xmessage", ["xmessage", "-title", "zel-elsewhere", "another application"])
    ids = wait_for("the other application's window",
                   lambda: (desktop.xdotool("search", "--name", "zel-elsewhere") or "").split(), 20, every=0.25)
    desktop.xdotool("windowactivate", "--sync", ids[0])
    wait_for("the other application in front",
             lambda: (desktop.xdotool("getactivewindow") or "").strip() == ids[0], 20, every=0.25)


def wait_for_chats(agent, chats_read):
    """Waits for the agent's first line with `chats_read` chats or, when the
    browser shows fewer, until no line has held more for 20 s; the most any
    line held."""
    chats = lambda: [l for l in agent.lines if "kind" not in l and l.get("chats")]
    most = {"chats": 0, "at": time.monotonic()}

    def read_all():
        n = max((len(l["chats"]) for l in chats()), default=0)
        if n > most["chats"]:
            most.update(chats=n, at=time.monotonic())
        return n >= chats_read or (n > 0 and time.monotonic() - most["at"] > 20)
    wait_for("a line with %d chats" % chats_read, read_all, 300, every=0.5)
    return most["chats"]


def memory_kb(pid):
    """A process's resident memory now and at its most (kB), from /proc."""
    out = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                out[key] = int(value.split()[0])
    return out


def serve(desktop, what, seconds, arguments=(), record=None, chats_read=1):
    """serve's cost once its first read is done (the steady cost of a chat
    the user reads), next to the browser's with no agent running; with
    `record`, the agent's profile over the same time in that file. Measured
    from the first line with `chats_read` chats: a window whose page the
    browser builds late is otherwise read for the first time inside the
    measured time."""
    # As long as serve runs, before it and after it: the idle browser varies
    # from one minute to the next by more than a steady read costs (a 20-
    # window browser by 1.6 to 4.8 % of a core).
    quiet = idle(desktop, seconds)
    started, start = desktop_cpu(desktop), time.monotonic()
    agent = Agent(desktop, os.path.join(BIN, "src", "agent", "zel-ax"),
                  ["--chat-browsers", BUNDLE] + EVERY + list(arguments))
    chats = lambda: [l for l in agent.lines if "kind" not in l and l.get("chats")]
    wait_for_chats(agent, chats_read)
    first = cpu_seconds(agent.process.pid)
    before = desktop_cpu(desktop)
    took = time.monotonic() - start
    perf = subprocess.Popen(["perf", "record", "-q", "-F", "1999", "--call-graph", "dwarf", "-o", record, "-p",
                             str(agent.process.pid)]) if record else None
    time.sleep(seconds)  # a benchmark measures over time; tests never sleep
    if perf:
        perf.send_signal(2)
        perf.wait(timeout=60)
    used = cpu_seconds(agent.process.pid) - first
    after = desktop_cpu(desktop)
    memory = memory_kb(agent.process.pid)
    agent.stop()
    later = idle(desktop, seconds)
    quiet = {k: (quiet[k] + later[k]) / 2 for k in quiet} | {"before": quiet["browser"], "after": later["browser"]}
    share = lambda cpu: 100 * cpu / seconds
    browser = share(after["browser"] - before["browser"])
    daemon = share(after["bus daemon"] - before["bus daemon"])
    print("serve, %s, %.0f s after its first read (which took %.2f s of the agent's CPU): %% of one core: agent %.2f, "
          "bus daemon %.2f, browser %.2f (%.2f without an agent: %.2f before, %.2f after); all, the idle browser "
          "subtracted: %.2f; %d chat lines, the last with %d chats"
          % (what, seconds, first, share(used), daemon, browser, quiet["browser"], quiet["before"], quiet["after"],
             share(used) + daemon + browser - quiet["browser"] - quiet["bus daemon"], len(chats()),
             len(chats()[-1]["chats"])))
    print("  the agent's memory: %.0f MB resident at the end, %.0f MB at most"
          % (memory.get("VmRSS", 0) / 1024, memory.get("VmHWM", 0) / 1024))
    if not BACKGROUND:
        # In front nothing changes the page: each read is of an unchanged
        # page, the once-a-minute confirmation of every part spread over them.
        idle_cpu = lambda span: (quiet["browser"] + quiet["bus daemon"]) / 100 * span
        first_all = (first + before["browser"] - started["browser"] + before["bus daemon"] - started["bus daemon"]
                     - idle_cpu(took))
        every = float(EVERY[1])
        per_read = (used + after["browser"] - before["browser"] + after["bus daemon"] - before["bus daemon"]
                    - idle_cpu(seconds)) * every / seconds
        print("  a read of the unchanged page (one every %.0f s) ÷ the first read, all CPU less the idle browser's: "
              "%.3f ÷ %.3f s = %.1f %%" % (every, per_read, first_all, 100 * per_read / first_all))


def page_folder(pages):
    """A folder of the live desktop's pages, with `pages` (file name: text)
    in place of its own; the caller removes it."""
    folder = tempfile.mkdtemp(prefix="zel-bench-pages-")
    for name in os.listdir(PAGES):
        shutil.copy(os.path.join(PAGES, name), folder)
    for name, text in pages.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    return folder


def weigh(desktop, browser, other, rounds):
    """The first read of this build's atspi_read_bench and of `other`, in
    turns, on the one page: each after a first read that had the browser
    build its objects. Prints each run and the median of each build."""
    env = dict(desktop.env, ZEL_BENCH_BROWSER_GROUP=str(browser.pid), ZEL_BENCH_BUS_DAEMON=str(bus_daemon(desktop)),
               ZEL_BENCH_APP=BUNDLE, ZEL_BENCH_FIRST_ONLY="1")
    builds = {"this": os.path.join(BIN, "bench", "atspi_read_bench"), "other": other}
    subprocess.run([builds["this"], CHAT], env=env, stdout=subprocess.DEVNULL, check=True, timeout=600)
    runs = {name: [] for name in builds}
    for _ in range(rounds):
        for name, binary in builds.items():
            out = subprocess.run([binary, CHAT], env=env, stdout=subprocess.PIPE, text=True, check=True,
                                 timeout=600).stdout
            line = next(l for l in out.splitlines() if l.startswith("first read:"))
            print("%-6s %s" % (name, line), flush=True)
            words = line.replace(",", " ").replace(";", " ").split()
            runs[name].append((float(words[words.index("in") + 1]), float(words[words.index("process") + 1]),
                               float(words[words.index("browser") + 1])))
    for name, got in runs.items():
        middle = lambda k: sorted(r[k] for r in got)[len(got) // 2]
        print("%-6s median of %d: %.3f s, this process %.3f s, browser %.3f s" % (name, len(got), middle(0),
                                                                                middle(1), middle(2)))
    # The machine's pace drifts over a run: each round's two reads held
    # against each other say more than the medians apart.
    pairs = list(zip(runs["this"], runs["other"]))
    differ = lambda k: sorted(a[k] - b[k] for a, b in pairs)[len(pairs) // 2]
    print("this - other, median of each round's difference: %+.3f s, this process %+.3f s, browser %+.3f s"
          % (differ(0), differ(1), differ(2)))


def main():
    turns = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    serve_seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    stories = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    pages = page_folder({"claude.ai.html": long_chat(turns), "news.example.html": long_news(stories)})
    desktop = Desktop(pages)
    try:
        desktop.open()
        desktop.window_manager()
        desktop.set_accessibility(True)
        if FIREFOX:
            profile = desktop.firefox_profile("bench")
            browser = desktop.firefox(profile, ["https://news.example/today"])
            desktop.wait_for_window("today - News")
            desktop.firefox(profile, ["--new-window", "https://claude.ai/chat/" + CHAT + "?driven"])
        else:
            browser = desktop.chromium(["https://news.example/today"])
            desktop.wait_for_window("today - News")
            desktop.chromium(["--new-window", "https://claude.ai/chat/" + CHAT + "?driven"])
        desktop.wait_for_window(CHAT)
        # The page's script runs once its document is parsed: a window's title
        # comes sooner (Firefox's first read came before the page was there).
        wait_for("the chat page loaded", lambda: desktop.requested("claude.ai", "/zel-steps"), 60)
        print("news page: %d stories, about %d elements" % (stories, 6 * stories))
        if AB:
            weigh(desktop, browser, AB, int(os.environ.get("ZEL_BENCH_AB_ROUNDS", "5")))
            return
        if not SERVE_ONLY:
            read_bench(desktop, browser)
        to_front(desktop, CHAT)
        serve(desktop, "the long chat " + WHERE, serve_seconds, record=PERF)
        # 30 s: a read in the first seconds still asks Firefox's texts of marks
        # alone again before they stand; the median is of the reads after.
        serve_calls(desktop, min(serve_seconds, 30))
        if SERVE_ONLY:
            return
        # A chat of everyday length: what the agent costs while the user reads.
        desktop.stop(browser)
        if FIREFOX:
            desktop.firefox(desktop.firefox_profile("everyday"), ["https://chatgpt.com/c/68a1f0c2-7d4e-8001-9b3a-5c6d7e8f9012"])
        else:
            desktop.chromium(["https://chatgpt.com/c/68a1f0c2-7d4e-8001-9b3a-5c6d7e8f9012"], profile="everyday")
        desktop.wait_for_window("68a1f0c2")
        # A browser just started is busy for a while after its window shows:
        # the idle figure serve is held against is taken after that.
        time.sleep(20)
        to_front(desktop, "68a1f0c2")
        serve(desktop, "a short chat " + WHERE, serve_seconds)
    finally:
        desktop.close()
        shutil.rmtree(pages, ignore_errors=True)


if __name__ == "__main__":
    main()
