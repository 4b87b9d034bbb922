"""The agent against real Chromium and Firefox windows on a live desktop:
every chat site read, and no private window, incognito window or
always-private browser ever read. Run by CTest with the build's zel-ax and
zel-capture as arguments."""

import calendar
import collections
import json
import os
import random
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_desktop import Agent, Desktop, Lines, wait_for  # noqa: E402
from record_atspi import Reader  # noqa: E402

ZEL_AX = os.environ.get("ZEL_AX", "zel-ax")
ZEL_CAPTURE = os.environ.get("ZEL_CAPTURE", "zel-capture")
CHROME = "com.google.Chrome"
FIREFOX = "org.mozilla.firefox"

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "atspi")

CLAUDE = "11111111-2222-4333-8444-555555555555"
CHATGPT = "68a1f0c2-7d4e-8001-9b3a-5c6d7e8f9012"
GROK = "5e4d3c2b-1a09-4f8e-b7d6-c5b4a3928170"
# Shown only in private windows: must never leave the agent.
INCOGNITO = "99999999-0000-4000-8000-000000000001"
PRIVATE = "99999999-0000-4000-8000-000000000002"
ALWAYS_PRIVATE = "99999999-0000-4000-8000-000000000003"

desktop = None


def setUpModule():
    global desktop
    desktop = Desktop().open()
    # Chromium puts its tree on the bus only when accessibility is on as it
    # starts; on a user's desktop an assistive technology has turned it on.
    desktop.set_accessibility(True)


def tearDownModule():
    desktop.close()


def capture(*args, **env):
    r = subprocess.run([ZEL_CAPTURE, *args], env=dict(desktop.env, **env), capture_output=True, text=True,
                       timeout=120)
    if r.returncode != 0:
        raise AssertionError("zel-capture %s failed: %s" % (" ".join(args), r.stderr))
    return [json.loads(line) for line in r.stdout.splitlines() if line.strip()]


def private_text_asked(answers, private):
    """The answers the agent was given that hold a private window's page
    address or its page's text: none may. (Its title, which names the page
    too, is how the window is judged.)"""
    return [line for line in answers() if "claude.ai/chat/" + private in line or "Summarise chat " + private in line]


def sources(line):
    return sorted(c["source"] for c in line.get("chats", []))


def fixture(name):
    with open(os.path.join(FIXTURES, name)) as f:
        return json.load(f)


def web_areas(trees):
    """The pages of recorded windows, by address."""
    found = {}

    def walk(n):
        if n.get("role") == "AXWebArea" and n.get("url"):
            found[n["url"]] = n
        for c in n["children"]:
            walk(c)
    for tree in trees:
        walk(tree)
    return found


def as_linux_shows_it(n):
    """A macOS tree less what only macOS shows: a control's caption beside its
    author's name, and the title a group takes from its contents (a focusable
    generic element, an ARIA list item), which Chromium tells on Linux only as
    text asked object by object."""
    n = dict(n)
    if n.get("role") in ("AXButton", "AXLink") and "desc" in n:
        n.pop("title", None)
    children = []
    for c in n["children"]:
        c = as_linux_shows_it(c)
        if (c.get("role") == "AXGroup" and "title" in c and "subrole" not in c and "desc" not in c and
                "".join(run.get("value", "") for run in c["children"]) == c["title"]):
            c.pop("title")
        children.append(c)
    n["children"] = children
    return n


def conversations(trees, *args):
    """zel-capture extract over recorded windows: each window's (source, turns)."""
    with open(os.path.join(desktop.dir, "recorded.json"), "w") as f:
        f.writelines(json.dumps(t) + "\n" for t in trees)
    read = {}
    for line in capture("extract", *args, f.name):
        if line:
            read[line["source"]] = [[t["role"], t["text"]] for t in line["turns"]]
    return read


class Chromium(unittest.TestCase):
    """Three chat windows and an incognito one in one Chromium, started
    without forced renderer accessibility: the agent's own read of each
    window makes Chromium build the page's tree."""

    @classmethod
    def setUpClass(cls):
        # A Chromium of the same user outside this session, started first so
        # that it has the lower process id: never the one the agent reads.
        stray = dict(desktop.env, DBUS_SESSION_BUS_ADDRESS="disabled:")
        cls.stray = desktop.start("chromium-stray", ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
                                                     "--user-data-dir=" + os.path.join(desktop.dir, "stray"),
                                                     "about:blank"], env=stray)
        cls.browser = desktop.chromium(["https://claude.ai/chat/" + CLAUDE])
        desktop.wait_for_window(CLAUDE)
        desktop.chromium(["--new-window", "https://chatgpt.com/c/" + CHATGPT])
        desktop.chromium(["--new-window", "https://grok.com/c/" + GROK])
        desktop.chromium(["https://claude.ai/chat/" + INCOGNITO], incognito=True)
        for part in (CHATGPT, GROK, INCOGNITO + " - Claude - Chromium (Incognito)"):
            desktop.wait_for_window(part)

    @classmethod
    def tearDownClass(cls):
        desktop.stop(cls.browser)
        desktop.stop(cls.stray)

    def test_reads_the_chat_of_each_site_and_never_the_incognito_window(self):
        # Through the bus, where every answer the agent is given is seen.
        monitor, answers = desktop.watch_answers()
        agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", CHROME, "--chat-browsers", CHROME],
                      env=dict(desktop.env, ZEL_AX_ATSPI_THROUGH_BUS="1"))
        try:
            line = wait_for("a Chrome line with three chats",
                            lambda: next((l for l in agent.chat_lines(CHROME)
                                          if sources(l) == ["chatGPTWeb", "claudeWeb", "grokWeb"]), None), 60)
        finally:
            self.assertEqual(agent.stop(), 0)
            desktop.stop(monitor)
        self.assertEqual(line["read"], "ok")
        locators = sorted(c["locator"] for c in line["chats"])
        self.assertEqual(locators, ["https://chatgpt.com/c/" + CHATGPT, "https://claude.ai/chat/" + CLAUDE,
                                    "https://grok.com/c/" + GROK])
        claude = next(c for c in line["chats"] if c["source"] == "claudeWeb")
        self.assertEqual([t["role"] for t in claude["turns"]], ["user", "assistant"])
        self.assertIn("Summarise chat " + CLAUDE, claude["turns"][0]["text"])
        self.assertNotIn(INCOGNITO, json.dumps(agent.lines))
        self.assertEqual(private_text_asked(answers, INCOGNITO), [])

    def test_record_and_explain_pass_over_the_incognito_window(self):
        recorded = json.dumps(capture("record", "--app", CHROME))
        for shown in (CLAUDE, CHATGPT, GROK):
            self.assertIn(shown, recorded)
        self.assertNotIn(INCOGNITO, recorded)
        # Browser controls never pass for page content.
        self.assertNotIn("BrowserRootView", recorded)
        self.assertNotIn("view_", recorded)

        explained = capture("explain", "--app", CHROME, "--chat-browsers", CHROME)
        self.assertEqual(sorted(l["outcome"] for l in explained), ["private window, not read", "read", "read", "read"])
        self.assertNotIn(INCOGNITO, json.dumps(explained))

    def test_nothing_is_read_while_the_screen_is_locked(self):
        here = os.path.dirname(os.path.abspath(__file__))
        saver = desktop.start("screen-saver", ["/usr/bin/python3", os.path.join(here, "screen_saver.py")],
                              stdout=subprocess.PIPE, stdin=subprocess.PIPE)
        said = Lines(saver.stdout)
        try:
            said.wait("ready")
            agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", CHROME, "--chat-browsers", CHROME])
            try:
                # Once the agent has seen the lock, a read would print at once.
                said.wait("asked")
                self.assertEqual(agent.lines, [])
                unlocked = time.time()
                saver.stdin.write(b"unlock\n")
                saver.stdin.flush()
                line = wait_for("a Chrome line after the unlock", lambda: agent.chat_lines(CHROME), 60)[0]
            finally:
                self.assertEqual(agent.stop(), 0)
            read_at = calendar.timegm(time.strptime(line["at"][:19], "%Y-%m-%dT%H:%M:%S"))
            self.assertGreaterEqual(read_at, int(unlocked) - 1)
            self.assertEqual(sources(line), ["chatGPTWeb", "claudeWeb", "grokWeb"])
        finally:
            desktop.stop(saver)

    def test_without_consent_no_chat_is_read(self):
        explained = capture("explain", "--app", CHROME)
        self.assertTrue(explained)
        self.assertNotIn("read", [l["outcome"] for l in explained])
        # Firefox is not running: its first line tells that the agent's first
        # reads are done, Chrome's included.
        agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", CHROME + "," + FIREFOX,
                                        "--chat-browsers", FIREFOX])
        try:
            wait_for("Firefox's first line", lambda: agent.chat_lines(FIREFOX), 60)
        finally:
            self.assertEqual(agent.stop(), 0)
        self.assertEqual(agent.chat_lines(CHROME), [])
        self.assertNotIn(CLAUDE, json.dumps(agent.lines))


class Firefox(unittest.TestCase):
    """A Claude page in Firefox with a private window beside it; then a
    Firefox whose profile opens every window privately."""

    def test_reads_claude_and_never_the_private_window(self):
        profile = desktop.firefox_profile("default")
        main = desktop.firefox(profile, ["https://claude.ai/chat/" + CLAUDE])
        try:
            desktop.wait_for_window(CLAUDE + " - Claude — Mozilla Firefox")
            desktop.firefox(profile, ["https://claude.ai/chat/" + PRIVATE], private=True)
            desktop.wait_for_window(PRIVATE + " - Claude — Mozilla Firefox Private Browsing")
            monitor, answers = desktop.watch_answers()
            agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", FIREFOX, "--chat-browsers", FIREFOX],
                          env=dict(desktop.env, ZEL_AX_ATSPI_THROUGH_BUS="1"))
            try:
                line = wait_for("a Firefox line with the Claude chat",
                                lambda: next((l for l in agent.chat_lines(FIREFOX) if sources(l) == ["claudeWeb"]),
                                             None), 60)
            finally:
                self.assertEqual(agent.stop(), 0)
                desktop.stop(monitor)
            self.assertEqual(line["chats"][0]["locator"], "https://claude.ai/chat/" + CLAUDE)
            self.assertIn("Summarise chat " + CLAUDE, line["chats"][0]["turns"][0]["text"])
            self.assertNotIn(PRIVATE, json.dumps(agent.lines))
            self.assertEqual(private_text_asked(answers, PRIVATE), [])
            recorded = json.dumps(capture("record", "--app", FIREFOX))
            self.assertIn(CLAUDE, recorded)
            self.assertNotIn(PRIVATE, recorded)
            # The hidden documents Firefox preloads are no page of the window.
            self.assertNotIn("about:", recorded)
        finally:
            desktop.stop(main)

    def test_turns_accessibility_on_and_puts_it_back(self):
        profile = desktop.firefox_profile("switch")
        desktop.set_accessibility(False)
        try:
            main = desktop.firefox(profile, ["https://claude.ai/chat/" + CLAUDE])
            wait_for("Firefox to load the chat", lambda: desktop.requested("claude.ai", CLAUDE), 60)
            self.assertEqual(desktop.window_titles(), [])  # not on the bus while accessibility is off
            agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", FIREFOX, "--chat-browsers", FIREFOX])
            try:
                wait_for("the Claude chat", lambda: any(sources(l) == ["claudeWeb"] for l in agent.chat_lines(FIREFOX)),
                         90)
                self.assertTrue(desktop.accessibility_enabled())
            finally:
                self.assertEqual(agent.stop(), 0)
            self.assertFalse(desktop.accessibility_enabled())  # put back as the agent ended
            self.assertFalse(os.path.exists(os.path.join(desktop.dir, "zel-ax", "accessibility-switch")))
        finally:
            desktop.set_accessibility(True)
            desktop.stop(main)

    def test_a_switch_left_on_by_a_killed_agent_is_put_back_at_the_next_start(self):
        profile = desktop.firefox_profile("killed")
        desktop.set_accessibility(False)
        main = None
        try:
            main = desktop.firefox(profile, ["https://claude.ai/chat/" + CLAUDE])
            wait_for("Firefox to load the chat", lambda: desktop.requested("claude.ai", CLAUDE), 60)
            agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", FIREFOX, "--chat-browsers", FIREFOX])
            wait_for("the agent to turn accessibility on", desktop.accessibility_enabled, 60)
            os.kill(agent.process.pid, signal.SIGKILL)
            agent.stop()
            self.assertTrue(desktop.accessibility_enabled())  # nobody put it back
            record = os.path.join(desktop.dir, "zel-ax", "accessibility-switch")
            self.assertTrue(os.path.exists(record))
            # Any next start puts it back before anything else.
            r = subprocess.run([ZEL_AX, "trust"], env=desktop.env, capture_output=True, text=True, timeout=30)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertFalse(desktop.accessibility_enabled())
            self.assertFalse(os.path.exists(record))
        finally:
            desktop.set_accessibility(True)
            if main:
                desktop.stop(main)

    def test_always_private_firefox_is_never_read(self):
        profile = desktop.firefox_profile("always", always_private=True)
        main = desktop.firefox(profile, ["https://claude.ai/chat/" + ALWAYS_PRIVATE])
        try:
            desktop.wait_for_window(ALWAYS_PRIVATE)
            explained = capture("explain", "--app", FIREFOX, "--chat-browsers", FIREFOX)
            self.assertEqual([l["outcome"] for l in explained], ["browser not read"])
            self.assertEqual(capture("record", "--app", FIREFOX), [])
            agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", FIREFOX, "--chat-browsers", FIREFOX])
            try:
                first = wait_for("Firefox's first line", lambda: agent.chat_lines(FIREFOX), 60)
            finally:
                self.assertEqual(agent.stop(), 0)
            self.assertEqual(first[0]["chats"], [])
            self.assertNotIn(ALWAYS_PRIVATE, json.dumps(agent.lines))
        finally:
            desktop.stop(main)


class Pages(unittest.TestCase):
    """The chat pages and a page of common constructs in a Chromium and a
    Firefox of their own: the backend reads each page as macOS shows it, and
    each chat as a person reads it, the same in both browsers."""

    PAGES = {"claude": "https://claude.ai/chat/" + CLAUDE, "chatgpt": "https://chatgpt.com/c/" + CHATGPT,
             "grok": "https://grok.com/c/" + GROK, "markup": "https://markup.example/page/constructs"}

    @classmethod
    def setUpClass(cls):
        cls.chromium = None
        for page in ("claude", "chatgpt", "grok", "markup"):
            started = desktop.chromium((["--new-window"] if cls.chromium else []) + [cls.PAGES[page]], profile="pages")
            cls.chromium = cls.chromium or started
            desktop.wait_for_window(cls.PAGES[page].rsplit("/", 1)[1] + " ", browser="Chromium")
        profile = desktop.firefox_profile("pages")
        cls.firefox = None
        for page in ("claude", "chatgpt", "grok"):
            started = desktop.firefox(profile, (["--new-window"] if cls.firefox else []) + [cls.PAGES[page]])
            cls.firefox = cls.firefox or started
            desktop.wait_for_window(cls.PAGES[page].rsplit("/", 1)[1] + " ", 90, browser="Mozilla Firefox")

    @classmethod
    def tearDownClass(cls):
        desktop.stop(cls.firefox)
        desktop.stop(cls.chromium)

    def read_pages(self, bundle_id, pages):
        """The pages as the backend reads them, once the browser has built
        them all (a browser builds a page's tree on a client's first read)."""
        def complete():
            try:
                read = web_areas(capture("record", "--app", bundle_id))
            except AssertionError:  # a window still opening
                return None
            return read if all(self.PAGES[p] in read and read[self.PAGES[p]]["children"] for p in pages) else None
        return wait_for("every page read in " + bundle_id, complete, 60, every=0.5)

    def test_chromium_pages_read_as_macos_shows_them(self):
        read = self.read_pages(CHROME, self.PAGES)
        for page in self.PAGES:
            self.assertEqual(read[self.PAGES[page]], as_linux_shows_it(fixture(page + "_mac.json")), page)

    def test_each_chat_reads_as_a_person_reads_it_in_both_browsers(self):
        expected = fixture("conversations.json")
        chats = ("claude", "chatgpt", "grok")
        chromium = list(self.read_pages(CHROME, chats).values())
        firefox = list(self.read_pages(FIREFOX, chats).values())
        names = {"claudeWeb": "claude", "chatGPTWeb": "chatgpt", "grokWeb": "grok"}
        read = {names[k]: v for k, v in conversations(chromium, "--app", CHROME).items()}
        self.assertEqual(read, expected)
        # Firefox's row reads no Grok chat: its page is read by the extractor alone.
        read = {names[k]: v for k, v in conversations(firefox, "--app", FIREFOX).items()}
        read.update({names[k]: v for k, v in conversations(firefox, "--extractor", "grok").items()})
        self.assertEqual(read, expected)


class FreshBrowser(unittest.TestCase):
    """A browser nobody has read yet builds a page's tree only once a client
    reads its window: the agent's first read wakes it, and the chat comes
    within seconds, not at a background read twenty seconds on."""

    def test_its_chat_comes_within_seconds(self):
        browser = desktop.chromium(["https://claude.ai/chat/" + CLAUDE], profile="fresh")
        try:
            desktop.wait_for_window(CLAUDE, browser="Chromium")
            started = time.monotonic()
            agent = Agent(desktop, ZEL_AX, ["--apps", CHROME, "--chat-browsers", CHROME])
            try:
                wait_for("the chat", lambda: any(l.get("chats") for l in agent.chat_lines(CHROME)), 60)
                self.assertLess(time.monotonic() - started, 15)  # the next background read is 20 s on
            finally:
                self.assertEqual(agent.stop(), 0)
        finally:
            desktop.stop(browser)


# The fresh reads of a changing chat reach the browser through the bus: each
# fresh process that opened a connection of its own to the browser left it
# slower for every reader after it (a fresh read of the same unchanged chat
# took 0.51 s at first and 0.70 s 120 processes later; over the 200 steps
# below 0.51 s, then 1.07 s); through the bus it did not, and the calls are
# the same.
AFRESH = {"ZEL_AX_ATSPI_THROUGH_BUS": "1"}


class KeptReader:
    """zel-capture record --each-line: one process that reads the windows of
    `app` again on each request, keeping what its earlier reads learnt."""

    def __init__(self, app, **env):
        self.process = subprocess.Popen([ZEL_CAPTURE, "record", "--app", app, "--each-line"],
                                        env=dict(desktop.env, **env), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)

    def read(self):
        self.process.stdin.write("\n")
        self.process.stdin.flush()
        trees = []
        for line in self.process.stdout:
            if not line.strip():
                return trees
            trees.append(json.loads(line))
        raise AssertionError("the recorder ended")

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)


class ChangingChat(unittest.TestCase):
    """A chat that changes under a seeded random script (turns appended and
    removed, text edited in place, an answer streamed word by word, code
    blocks added, text put beside a message's paragraphs, the page
    scrolled, its title changed), read after each
    step by one process
    that keeps what its earlier reads learnt and by a fresh process: the two
    trees are the same."""

    STEPS = int(os.environ.get("ZEL_CHANGING_STEPS", "200"))
    # Firefox answers each read a good deal slower: fewer steps, the same
    # mix of changes.
    FIREFOX_STEPS = int(os.environ.get("ZEL_CHANGING_FIREFOX_STEPS", "80"))
    # Seconds within which the reader that keeps what it learnt asks each
    # part whole again (a minute in the agent): a change to an older part
    # off screen is read within a step's wait, and soon. That the newest
    # part and those on screen are read at once, the agent's minute or not,
    # is a test of its own.
    RECHECK = 2
    # That test's recheck time: no part comes due before its half.
    AT_ONCE_RECHECK = 600

    def step(self, rng, n):
        op = rng.choice(["append", "edit", "remove", "stream", "stream", "stream", "code", "scroll", "older",
                         "title", "aside", "banner"])
        text = " ".join(rng.choice(["drift", "probe", "model", "weekly", "check", "é", "→"])
                        for _ in range(rng.randrange(1, 8)))
        return {"op": op, "turn": rng.randrange(12), "text": "step %d: %s" % (n, text), "word": "w%d" % n,
                "y": rng.randrange(0, 1200)}

    def test_reads_that_keep_what_they_learnt_equal_fresh_reads(self):
        desktop.drive_afresh()
        browser = desktop.chromium(["https://claude.ai/chat/" + CLAUDE + "?driven"], profile="changing")
        self.changes_read_alike(browser, CHROME, "Chromium", self.STEPS)

    def test_the_newest_turn_and_the_turns_on_screen_are_read_at_once(self):
        """With no part coming due during the test (its minute made ten), a
        change to the newest turn (streamed while it is off screen), to a
        turn on screen, and to the structure of an older turn off screen (a
        code block added deep in it) is in the next read that follows it,
        and so is a change of the browser's controls (a tab, a title)."""
        desktop.drive_afresh()
        self.read_at_once(desktop.chromium(["https://claude.ai/chat/" + CLAUDE + "?driven"], profile="at-once",
                                           extra=["--disable-popup-blocking"]), CHROME, "Chromium")

    def test_firefox_reads_the_newest_turn_and_the_turns_on_screen_at_once(self):
        desktop.drive_afresh()
        self.read_at_once(desktop.firefox(desktop.firefox_profile("at-once"),
                                          ["https://claude.ai/chat/" + CLAUDE + "?driven"]), FIREFOX, "Firefox")

    def test_a_window_behind_another_has_its_newest_turn_read_at_once(self):
        """With a window manager one window of the browser is active and the
        others are behind it. The chat's turn on screen is read at once while
        its window is in front, and again once it is back in front; behind
        the other window, its newest turn (an answer streaming) still is."""
        desktop.drive_afresh()
        manager = desktop.window_manager()
        browser = desktop.chromium(["https://claude.ai/chat/" + CLAUDE + "?driven"], profile="behind")
        other = "99999999-2222-4333-8444-666666666666"
        recorder = None
        try:
            desktop.wait_for_window(CLAUDE, browser="Chromium")
            for n in range(30):
                desktop.drive({"op": "append", "text": "turn %d of a long chat" % n})
            desktop.drive({"op": "scroll", "y": 0})
            # Handed to the browser already running, which opens the window.
            launcher = desktop.chromium(["--new-window", "https://claude.ai/chat/" + other], profile="behind")
            desktop.wait_for_window(other, browser="Chromium")
            desktop.stop(launcher)
            fresh = lambda: json.dumps(capture("record", "--app", CHROME, **AFRESH))
            wait_for("the long chat", lambda: "turn 29 of a long chat" in fresh(), 60, every=0.5)
            recorder = KeptReader(CHROME, ZEL_AX_PART_RECHECK=str(self.AT_ONCE_RECHECK))
            kept = lambda: json.dumps(recorder.read())
            started = time.monotonic()
            # First read behind the other window: the chat's window coming to
            # the front must be heard, not taken for behind as it was read.
            desktop.bring_to_front(other)
            wait_for("the chat read", lambda: "turn 29 of a long chat" in kept(), 30)
            desktop.bring_to_front(CLAUDE)

            def read_at_once(step, said):
                desktop.drive(step)
                wait_for("the browser to show %s" % said, lambda: said in fresh(), 30, every=0.2)
                self.assertTrue(said in kept(), "the next read after %s does not show it" % step["op"])
            read_at_once({"op": "edit", "turn": 0, "text": "editedInFront"}, "editedInFront")
            desktop.bring_to_front(other)
            kept()  # a read with the chat's window behind
            read_at_once({"op": "stream", "word": "streamedBehind"}, "streamedBehind")
            desktop.drive({"op": "edit", "turn": 1, "text": "editedBehind"})
            wait_for("the browser to show editedBehind", lambda: "editedBehind" in fresh(), 30, every=0.2)
            kept()
            desktop.bring_to_front(CLAUDE)
            self.assertTrue("editedBehind" in kept(), "the turn on screen is not read once its window is in front")
            # Before any part came due.
            self.assertLess(time.monotonic() - started, self.AT_ONCE_RECHECK / 2)
        finally:
            if recorder:
                recorder.close()
            desktop.stop(browser)
            desktop.stop(manager)

    def read_at_once(self, browser, app, name):
        recorder = None
        try:
            desktop.wait_for_window(CLAUDE, browser=name)
            for n in range(30):
                desktop.drive({"op": "append", "text": "turn %d of a long chat" % n})
            desktop.drive({"op": "scroll", "y": 0})
            fresh = lambda: json.dumps(capture("record", "--app", app, **AFRESH))
            wait_for("the long chat", lambda: "turn 29 of a long chat" in fresh(), 60, every=0.5)
            # A part first kept comes due after half its recheck time at the
            # earliest: a long one keeps rotation from mending what the events
            # and the title must tell, however slow the machine (a sanitized
            # build reads several times slower).
            recorder = KeptReader(app, ZEL_AX_PART_RECHECK=str(self.AT_ONCE_RECHECK))
            kept = lambda: json.dumps(recorder.read())

            started = time.monotonic()
            wait_for("the chat read", lambda: "turn 29 of a long chat" in kept(), 30)
            for step, said in [({"op": "stream", "word": "streamedAtTheBottom"}, "streamedAtTheBottom"),
                               ({"op": "edit", "turn": 0, "text": "editedOnScreen"}, "editedOnScreen"),
                               # Text put beside a turn's paragraphs, where its
                               # message held only them.
                               ({"op": "aside", "turn": 1, "text": "asideOnScreen"}, "asideOnScreen"),
                               ({"op": "code", "turn": 20, "text": "codeAddedOffScreen"}, "codeAddedOffScreen")]:
                desktop.drive(step)
                wait_for("the browser to show %s" % said, lambda: said in fresh(), 30, every=0.2)
                self.assertTrue(said in kept(), "the next read after %s does not show it" % step["op"])
            # The browser's own controls, read once and kept with no minute
            # shortened: a tab opened in front of the chat, closed again, and
            # a new title are read as a fresh reader reads them.
            last = {}

            def alike():
                last["kept"], last["fresh"] = kept(), fresh()
                return last["kept"] == last["fresh"]
            titles = lambda trees: sorted(str(w.get("title")) for w in json.loads(trees))
            for step in [{"op": "tab"}, {"op": "tab"}, {"op": "title", "word": "retitled"}]:
                before = titles(fresh())
                desktop.drive(step)
                # Each step shows another page or title in the window.
                wait_for("the browser to show the %s step" % step["op"], lambda: titles(fresh()) != before, 30,
                         every=0.2)
                try:
                    wait_for("the reads alike after %s" % step["op"], alike, 10, every=0.2)
                except Exception:
                    self.fail("after %s the trees differ: %s" % (step, first_difference(json.loads(last["kept"]),
                                                                                       json.loads(last["fresh"]))))
            # Another page loaded in the tab, under the same title: the page
            # the window shows is another object, put in its place with no
            # structure event.
            other = "99999999-2222-4333-8444-555555555555"
            desktop.drive({"op": "title", "title": other + " - Claude"})
            wait_for("the reads alike under the other page's title", alike, 10, every=0.2)
            desktop.drive({"op": "go", "url": "https://claude.ai/chat/" + other})
            wait_for("the browser to show the other page", lambda: "turn 29 of a long chat" not in fresh(), 30,
                     every=0.2)
            try:
                wait_for("the reads alike after another page", alike, 10, every=0.2)
            except Exception:
                self.fail("after another page the trees differ: %s" % first_difference(json.loads(last["kept"]),
                                                                                      json.loads(last["fresh"])))
            # Before any part came due.
            self.assertLess(time.monotonic() - started, self.AT_ONCE_RECHECK / 2)
        finally:
            if recorder:
                recorder.close()
            desktop.stop(browser)

    def test_firefox_reads_that_keep_what_they_learnt_equal_fresh_reads(self):
        desktop.drive_afresh()
        browser = desktop.firefox(desktop.firefox_profile("changing"), ["https://claude.ai/chat/" + CLAUDE + "?driven"])
        self.changes_read_alike(browser, FIREFOX, "Firefox", self.FIREFOX_STEPS)

    def changes_read_alike(self, browser, app, name, steps):
        recorder = None
        try:
            desktop.wait_for_window(CLAUDE, browser=name)
            # Turns enough that the list of them stands between reads until
            # the browser says it changed (appended to and removed from below).
            for n in range(70):
                desktop.drive({"op": "append", "text": "an earlier turn %d" % n})

            def fresh():
                return capture("record", "--app", app, **AFRESH)

            # The browser finishes its window first (Firefox gives its sidebar
            # its class a while after the window shows, later still when the
            # machine is slow): a class changed in place after a read is what
            # a reader that keeps what it learnt misses until it reads afresh.
            last_fresh = {}

            def settled():
                now, last_fresh["trees"] = fresh(), last_fresh.get("trees")
                same = now == last_fresh["trees"] and any("claude.ai" in u for u in web_areas(now))
                last_fresh["trees"] = now
                return same

            wait_for("the window to settle", settled, 60, every=0.5)
            # The reader that keeps what it learnt asks each part whole again
            # within RECHECK seconds rather than a minute, so that an older
            # part changed off screen is read within a step's wait.
            recorder = KeptReader(app, ZEL_AX_PART_RECHECK=str(self.RECHECK))
            kept = recorder.read

            wait_for("the chat read", lambda: any("claude.ai" in u for u in web_areas(kept())), 30)
            rng = random.Random(20261211)
            for n in range(steps):
                step = self.step(rng, n)
                desktop.drive(step)
                # The browser updates its tree a moment after the page changed:
                # both reads are made again until they agree or time runs out.
                last = {}

                def same():
                    last["kept"], last["fresh"] = kept(), fresh()
                    return last["kept"] == last["fresh"]
                # An edit may change an older part off screen: read once its
                # part comes due.
                late = step["op"] in ("edit", "code", "older")
                try:
                    wait_for("step %d (%s) read alike" % (n, step["op"]), same,
                             self.RECHECK + 10 if late else 10, every=0.05)
                except Exception:
                    self.fail("after step %d %s the trees differ: %s" % (n, step, first_difference(last["kept"],
                                                                                               last["fresh"])))
        finally:
            if recorder:
                recorder.close()
            desktop.stop(browser)


def first_difference(a, b, path=""):
    """Where two recorded trees first differ, for a failure message."""
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            return "%s: %d against %d" % (path or "windows", len(a), len(b))
        for i, (x, y) in enumerate(zip(a, b)):
            found = first_difference(x, y, "%s/%d" % (path, i))
            if found:
                return found
        return None
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            if a.get(k) != b.get(k):
                if k == "children":
                    return first_difference(a.get(k, []), b.get(k, []), "%s:%s" % (path, a.get("role")))
                return "%s:%s %s: %r against %r" % (path, a.get("role"), k, a.get(k), b.get(k))
        return None
    return None if a == b else "%s: %r against %r" % (path, a, b)


class FlappingIncognito(unittest.TestCase):
    """An incognito window of the browser whose chat is read opens a window
    every half second that comes to the front and closes a quarter second
    later: nothing of them is ever printed, and the chat is read throughout."""

    def test_nothing_of_it_is_printed_and_the_chat_is_still_read(self):
        pop_ups = ["--disable-popup-blocking"]
        desktop.drive_afresh()
        browser = desktop.chromium(["https://claude.ai/chat/" + CLAUDE + "?driven"], profile="flapping",
                                   extra=pop_ups)
        try:
            desktop.wait_for_window(CLAUDE, browser="Chromium")
            agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", CHROME, "--chat-browsers", CHROME])
            try:
                wait_for("the chat", lambda: any(l.get("chats") for l in agent.chat_lines(CHROME)), 60)
                desktop.chromium(["https://claude.ai/chat/" + INCOGNITO + "?flapping"], profile="flapping",
                                 incognito=True, extra=pop_ups)
                def flapped(n):
                    return sum(1 for h, p in list(desktop.server.requests) if INCOGNITO in p and "?popup" in p) >= n
                wait_for("twenty windows", lambda: flapped(20), 60)
                # The chat changes while they come and go: a read then shows it.
                said = "whileWindowsCameAndWent"
                desktop.drive({"op": "stream", "word": said})

                def shown():
                    return any(said in t["text"] for l in agent.chat_lines(CHROME) for c in l.get("chats", [])
                               for t in c["turns"])
                wait_for("the change read", shown, 30)
                self.assertIsNone(agent.process.poll())
            finally:
                self.assertEqual(agent.stop(), 0)
            printed = json.dumps(agent.lines)
            self.assertNotIn(INCOGNITO, printed)
            last = agent.chat_lines(CHROME)[-1]
            self.assertEqual(sources(last), ["claudeWeb"])
            self.assertLessEqual(sum(1 for l in agent.chat_lines(CHROME) if l.get("read") != "ok"), 1)
        finally:
            desktop.stop(browser)


class MovingPage(unittest.TestCase):
    """A long chat whose tab goes to another site while the agent reads it:
    the page's address is read again after the read, and nothing of the new
    page ever stands in a chat line."""

    def test_nothing_of_the_page_it_moved_to_is_printed(self):
        browser = desktop.chromium(["https://claude.ai/chat/" + CLAUDE + "?moving"], profile="moving")
        try:
            desktop.wait_for_window(CLAUDE, browser="Chromium")
            agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", CHROME, "--chat-browsers", CHROME])
            try:
                desktop.wait_for_window("moved - News", browser="Chromium")
                # A read of the new page: no chat any more.
                wait_for("the chat gone", lambda: (agent.chat_lines(CHROME) or [{}])[-1].get("chats") == [], 60)
            finally:
                self.assertEqual(agent.stop(), 0)
            printed = json.dumps(agent.lines)
            self.assertNotIn("Today's news", printed)
            self.assertNotIn("markets", printed)
        finally:
            desktop.stop(browser)


class BrowserFaults(unittest.TestCase):
    """A browser that dies or stops while the agent reads a long chat: the
    agent keeps serving, the fault costs at most one failed read, and it ends
    cleanly."""

    LONG = "https://claude.ai/chat/" + CLAUDE + "?long"

    def test_a_browser_killed_mid_read_is_read_again_once_started_again(self):
        browser = desktop.chromium([self.LONG], profile="killed")
        agent = None
        try:
            desktop.wait_for_window(CLAUDE, browser="Chromium")
            agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", CHROME, "--chat-browsers", CHROME])
            wait_for("the chat", lambda: any(l.get("chats") for l in agent.chat_lines(CHROME)), 60)
            # Reads follow one another: this one comes in the middle of one.
            os.killpg(browser.pid, signal.SIGKILL)
            desktop.stop(browser)
            wait_for("the browser gone", lambda: agent.chat_lines(CHROME)[-1]["read"] == "not_running", 30)
            seen = len(agent.chat_lines(CHROME))
            browser = desktop.chromium([self.LONG], profile="killed")
            desktop.wait_for_window(CLAUDE, browser="Chromium")
            wait_for("the chat again", lambda: any(l.get("chats") for l in agent.chat_lines(CHROME)[seen:]), 60)
        finally:
            if agent:
                self.assertEqual(agent.stop(), 0)
            desktop.stop(browser)
        self.assertLessEqual([l["read"] for l in agent.chat_lines(CHROME)].count("failed"), 1)

    def test_a_browser_stopped_mid_read_holds_up_no_other_reader(self):
        chromium = desktop.chromium([self.LONG], profile="stopped")
        firefox = None
        agent = None
        try:
            desktop.wait_for_window(CLAUDE, browser="Chromium")
            agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", CHROME + "," + FIREFOX,
                                            "--chat-browsers", CHROME + "," + FIREFOX])
            wait_for("the chat", lambda: any(l.get("chats") for l in agent.chat_lines(CHROME)), 60)
            os.killpg(chromium.pid, signal.SIGSTOP)
            stopped = time.monotonic()
            try:
                # While Chromium answers nothing, Firefox starts and is read.
                firefox = desktop.firefox(desktop.firefox_profile("beside"), ["https://claude.ai/chat/" + CLAUDE])
                wait_for("Firefox's chat", lambda: any(l.get("chats") for l in agent.chat_lines(FIREFOX)), 60)
                wait_for("twenty seconds stopped", lambda: time.monotonic() - stopped >= 20, 25, every=0.5)
            finally:
                os.killpg(chromium.pid, signal.SIGCONT)
            seen = len(agent.chat_lines(CHROME))
            # Chromium is read again: a line comes when the read status or the chats change.
            wait_for("Chromium read again", lambda: all(l["read"] == "ok" for l in agent.chat_lines(CHROME)[-1:]), 60)
        finally:
            if agent:
                self.assertEqual(agent.stop(), 0)
            if firefox:
                desktop.stop(firefox)
            desktop.stop(chromium)
        self.assertLessEqual([l["read"] for l in agent.chat_lines(CHROME)].count("failed"), 1)
        self.assertGreaterEqual(seen, 1)


class ReadsCutShort(unittest.TestCase):
    """A read of a long chat cut short: the browser killed early in a read or
    late in it, killed and started again and read while it builds the page
    anew, the accessibility bus daemon killed mid-read. No line that says the
    read went well holds anything but the chat as a cold read shows it (a
    prefix of its turns only while a page is still being built, never a turn
    with part of its text), and a browser that dies is "not_running" at once,
    never first a read that went well without its chat. Where a read is cut
    is found on the bus: every call goes through it, and the browser is
    killed once the agent has made so many calls after its last line."""

    LONG = "https://claude.ai/chat/" + CLAUDE + "?long"

    def setUp(self):
        self.desktop = Desktop().open()
        self.desktop.set_accessibility(True)
        self.env = dict(self.desktop.env, ZEL_AX_ATSPI_THROUGH_BUS="1")

    def tearDown(self):
        self.desktop.close()

    def cold_read(self):
        """The chat's turns, read whole once by a process of its own, once
        Chromium has built the whole page."""
        def read():
            with open(os.path.join(self.desktop.dir, "cold.json"), "w") as f:
                r = subprocess.run([ZEL_CAPTURE, "record", "--app", CHROME], env=self.desktop.env, stdout=f,
                                   stderr=subprocess.PIPE, text=True, timeout=120)
            if r.returncode != 0 or r.stderr:
                return None
            r = subprocess.run([ZEL_CAPTURE, "extract", "--app", CHROME, f.name], capture_output=True, text=True,
                               timeout=60)
            chats = [json.loads(l) for l in r.stdout.splitlines() if l.strip() and l.strip() != "null"]
            return [[t["role"], t["text"]] for t in chats[0]["turns"]] if chats else None
        return wait_for("a whole read of the long chat", lambda: (lambda t: t if t and len(t) > 600 else None)(read()),
                        120, every=0.5)

    def assert_whole(self, lines, turns, growing=False):
        for line in lines:
            if line["read"] != "ok":
                continue
            for chat in line["chats"]:
                read = [[t["role"], t["text"]] for t in chat["turns"]]
                self.assertNotIn("incomplete", chat)
                if growing:
                    self.assertEqual(read, turns[:len(read)], "not a prefix of the chat")
                else:
                    self.assertEqual(read, turns)

    def reading(self):
        """Chromium showing the long chat, its turns as a cold read finds
        them, a count of the calls on the bus so far, and the agent once it
        has printed the chat (tearDown stops them all)."""
        browser = self.desktop.chromium([self.LONG], profile="cut")
        self.desktop.wait_for_window(CLAUDE, browser="Chromium")
        turns = self.cold_read()
        calls = self.desktop.count_calls()
        agent = Agent(self.desktop, ZEL_AX, ["--every", "1", "--apps", CHROME, "--chat-browsers", CHROME], env=self.env)
        wait_for("the chat", lambda: any(l.get("chats") for l in agent.chat_lines(CHROME)), 120)
        return browser, turns, calls, agent

    @staticmethod
    def into_a_read(calls, after):
        start = calls()
        wait_for("%d calls into a read" % after, lambda: calls() - start >= after, 60, every=0.005)

    def test_a_browser_killed_mid_read_is_never_a_read_that_went_well(self):
        d = self.desktop
        browser, turns, calls, agent = self.reading()
        # Early in a read, and late in one (a read of the unchanged chat
        # makes about a thousand calls).
        for after in (20, 600):
            printed = len(agent.chat_lines(CHROME))
            self.into_a_read(calls, after)
            os.killpg(browser.pid, signal.SIGKILL)
            d.stop(browser)
            wait_for("the browser gone", lambda: agent.chat_lines(CHROME)[-1]["read"] == "not_running", 30)
            # Nothing between the kill and "not_running" but a line about a
            # read that had ended before it (with the whole chat: checked
            # below), or one saying the read cut short failed, with no chat.
            after_kill = agent.chat_lines(CHROME)[printed:]
            self.assertTrue(all(l["chats"] if l["read"] == "ok" else not l["chats"] for l in after_kill[:-1]),
                            after_kill)
            seen = len(agent.chat_lines(CHROME))
            browser = d.chromium([self.LONG], profile="cut")
            d.wait_for_window(CLAUDE, browser="Chromium")
            # Read while Chromium builds the page anew: turns may be missing
            # at its end, none may have holes.
            wait_for("the whole chat again", lambda: any(
                len(c["turns"]) == len(turns) for l in agent.chat_lines(CHROME)[seen:] for c in l["chats"]), 120)
        self.assertEqual(agent.stop(), 0)
        self.assert_whole(agent.chat_lines(CHROME), turns, growing=True)

    def test_the_bus_daemon_killed_mid_read_is_never_a_read_that_went_well(self):
        _, turns, calls, agent = self.reading()
        printed = len(agent.chat_lines(CHROME))
        self.into_a_read(calls, 200)
        self.desktop.restart_accessibility_bus()
        # The agent goes on through it: it says so, and reads nothing damaged.
        wait_for("a line after the bus went", lambda: len(agent.chat_lines(CHROME)) > printed, 60)
        self.assertIsNone(agent.process.poll())
        self.assertEqual(agent.stop(), 0)
        self.assert_whole(agent.chat_lines(CHROME), turns)


class AccessibilityBusRestart(unittest.TestCase):
    """The accessibility bus daemon killed and started again, on a desktop of
    the test's own: the agent keeps serving through it, and reads a browser
    started on the new bus."""

    def setUp(self):
        self.desktop = Desktop().open()
        self.desktop.set_accessibility(True)

    def tearDown(self):
        self.desktop.close()

    def test_the_agent_reads_again_once_the_bus_is_back(self):
        d = self.desktop

        def chats(agent):
            return [c["source"] for l in agent.chat_lines(CHROME) for c in l.get("chats", [])]
        before = d.chromium(["https://claude.ai/chat/" + CLAUDE], profile="before")
        d.wait_for_window(CLAUDE, browser="Chromium")
        agent = Agent(d, ZEL_AX, ["--every", "1", "--apps", CHROME, "--chat-browsers", CHROME])
        try:
            wait_for("the chat before", lambda: "claudeWeb" in chats(agent), 60)
            d.restart_accessibility_bus()
            # Chromium stays on the bus it started with: one started now is on the new one.
            d.stop(before)
            d.chromium(["https://grok.com/c/" + GROK], profile="after")
            d.wait_for_window(GROK, browser="Chromium")
            wait_for("the chat after", lambda: "grokWeb" in chats(agent), 60)
            self.assertIsNone(agent.process.poll())
        finally:
            self.assertEqual(agent.stop(), 0)


class RefusedPage(unittest.TestCase):
    """A news page of thousands of elements and no chat: the agent judges it
    by its address and asks none of its content anything. What the agent asks
    is watched on the accessibility bus itself."""

    def test_a_page_that_is_no_chat_is_judged_without_reading_it(self):
        browser = desktop.chromium(["https://news.example/today"], profile="news")
        monitor = None
        try:
            desktop.wait_for_window("today - News", browser="Chromium")
            monitor = desktop.start("dbus-monitor", ["dbus-monitor", "--address", desktop.accessibility_address(),
                                                     "type='method_call'"], stdout=subprocess.PIPE)
            seen = Lines(monitor.stdout)
            # A call of this test's own, seen once the monitor is watching.
            wait_for("the monitor to watch", lambda: desktop.gdbus_accessibility_probe() and
                     any("member=GetId" in line for line in list(seen.lines)), 10)
            # Every call through the bus, where the monitor sees it (the calls
            # are the same over an application's own connection).
            agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", CHROME, "--chat-browsers", CHROME],
                          env=dict(desktop.env, ZEL_AX_ATSPI_THROUGH_BUS="1"))
            try:
                wait_for("a Chrome line", lambda: agent.chat_lines(CHROME), 60)
                # The page's address read: the page was there and was judged.
                wait_for("the page's address read", lambda: any("interface=org.a11y.atspi.Document" in line
                                                                 for line in list(seen.lines)), 30)
            finally:
                self.assertEqual(agent.stop(), 0)
            self.assertEqual([l["chats"] for l in agent.chat_lines(CHROME)], [[]])
        finally:
            if monitor:
                desktop.stop(monitor)
        asked = set()
        texted = set()  # the objects asked their text, however many reads came before the verdict
        members = collections.Counter()
        for line in seen.lines:
            found = re.search(r"destination=(\S+) serial=\d+ path=([^;]+); interface=([^;]+); member=(\w+)", line)
            if found:
                asked.add((found.group(1), found.group(2)))
                members[found.group(3) + "." + found.group(4)] += 1
                if found.group(3) == "org.a11y.atspi.Text":
                    texted.add((found.group(1), found.group(2)))
        # The page is large, as a walk of it shows once Chromium has built
        # its tree again for this walker (it may have let it go when the
        # agent put the accessibility switch back).
        texts = []

        def walked_large():
            reader = Reader(desktop.env["DBUS_SESSION_BUS_ADDRESS"])
            (window,) = reader.window_paths("Chromium", "today - News")
            texts[:] = [o for o in reader.objects(*window) if o[2] == "static"]
            return len(texts) > 3000
        try:
            wait_for("the page's texts in a walk", walked_large, 120, every=0.5)
        finally:
            desktop.stop(browser)
        # The page's objects are not compared by path: Chromium may make them
        # anew (and number them anew) between the agent's read and the walk
        # above. What reading the page would take, it did not: no subtree and
        # no match call, text asked only of the browser's address field, and
        # a few objects asked in all (the window's controls, the document)
        # where the page alone has thousands.
        self.assertEqual(members["org.a11y.atspi.Collection.GetTree"], 0, members)
        self.assertEqual(members["org.a11y.atspi.Collection.GetMatches"], 0, members)
        self.assertEqual(members["org.a11y.atspi.Cache.GetItems"], 0, members)
        self.assertLessEqual(len(texted), 4, (texted, members))
        self.assertLess(len(asked), 400)


class HostileApplication(unittest.TestCase):
    """An application that calls itself Chromium and answers with a page too
    deep, a name too long, an object that never answers, children that do not
    exist, a role of the wrong type and far too many children: the agent and
    the tools end, print what they can, and keep serving."""

    @classmethod
    def setUpClass(cls):
        here = os.path.dirname(os.path.abspath(__file__))
        # argv[0] "chromium", run by Python: the agent takes it for Chrome.
        cls.app = desktop.start("hostile", ["chromium", os.path.join(here, "hostile_app.py")],
                                stdout=subprocess.PIPE, executable="/usr/bin/python3")
        Lines(cls.app.stdout).wait("ready")

    @classmethod
    def tearDownClass(cls):
        desktop.stop(cls.app)

    def test_record_and_serve_survive_it(self):
        started = time.monotonic()
        recorded = capture("record", "--app", CHROME)
        self.assertLess(time.monotonic() - started, 60)
        self.assertEqual(len(recorded), 1)
        text = json.dumps(recorded)
        # The 3 MB name is cut to 1 MB; what else is read depends on how far
        # the slow application answers within the timeouts.
        self.assertLess(len(text), 8 << 20)
        agent = Agent(desktop, ZEL_AX, ["--every", "1", "--apps", CHROME, "--chat-browsers", CHROME])
        try:
            lines = wait_for("a Chrome line", lambda: agent.chat_lines(CHROME), 120)
        finally:
            self.assertEqual(agent.stop(), 0)
        self.assertIn(lines[0]["read"], ("ok", "failed"))


def load_tests(loader, tests, pattern):
    """ZEL_LIVE_LEFT_OUT: classes and tests (Class.test_name) not run, by
    name, separated by spaces."""
    left_out = os.environ.get("ZEL_LIVE_LEFT_OUT", "").split()

    def each(suite):
        for test in suite:
            yield from each(test) if isinstance(test, unittest.TestSuite) else [test]
    kept = unittest.TestSuite()
    for test in each(tests):
        name = test.id().split(".", 1)[-1]
        if not any(name == out or name.startswith(out + ".") for out in left_out):
            kept.addTest(test)
    return kept


class TimedResult(unittest.TextTestResult):
    """Says how long each test took: the suite runs near its limit on slow
    machines and under ThreadSanitizer, and a run that failed tells where
    its time went."""

    def startTest(self, test):
        self.started = time.monotonic()
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        self.stream.writeln("    %.1f s" % (time.monotonic() - self.started))
        self.stream.flush()


if __name__ == "__main__":
    unittest.main(verbosity=2, testRunner=unittest.TextTestRunner(resultclass=TimedResult, verbosity=2))
