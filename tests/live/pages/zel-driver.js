// A chat page that changes as the test server says, step by step: with
// "driven" in its address, it asks the server for the steps after the last
// it applied (GET /zel-steps?applied=N) and applies them. Every chat page of
// the live desktop loads it; the steps are made by the tests and benchmarks.
if (location.search.includes("driven")) {
  const list = document.querySelector("main > div");
  const template = list.children[1].cloneNode(true);
  const turns = () => Array.from(list.children);
  const firstTitle = document.title;
  let opened = null;  // the tab a "tab" step opened
  const turn = (i) => turns()[i % turns().length];
  const textIn = (el) => {
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT, (n) => n.data.trim() ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP);
    let last = null, first = null;
    while (walker.nextNode()) { last = walker.currentNode; first = first || last; }
    return {first, last};
  };
  const apply = (step) => {
    if (step.op === "append") {
      const t = template.cloneNode(true);
      t.querySelector("p").textContent = step.text;
      list.appendChild(t);
    } else if (step.op === "edit") {
      const {first} = textIn(turn(step.turn));
      if (first) first.data = step.text;
    } else if (step.op === "remove") {
      if (turns().length > 2) turn(step.turn).remove();
    } else if (step.op === "stream") {
      const {last} = textIn(turns()[turns().length - 1].querySelector("[class^=font-]"));
      if (last) last.data += " " + step.word;
    } else if (step.op === "aside") {
      // Bare text beside the blocks of a turn's message (an "(edited)"
      // mark): no element added, only text where there was none.
      turn(step.turn).querySelector("[class^=font-]").appendChild(document.createTextNode(" " + step.text));
    } else if (step.op === "code") {
      const pre = document.createElement("pre");
      const code = document.createElement("code");
      code.textContent = step.text;
      pre.appendChild(code);
      turn(step.turn).querySelector("[class^=font-]").appendChild(pre);
    } else if (step.op === "older") {
      // An older turn changed while the newest is what is shown.
      window.scrollTo(0, document.body.scrollHeight);
      const {first} = textIn(turns()[0]);
      if (first) first.data = step.text;
    } else if (step.op === "tab") {
      // A tab opened in front of the chat, or the one opened closed: the
      // browser's own controls change (the tab strip, the title, the page
      // shown). The browser must allow pop-ups for the page.
      if (opened) { opened.close(); opened = null; }
      else opened = window.open("about:blank", "_blank");
    } else if (step.op === "title") {
      document.title = step.title || step.word + " " + firstTitle;
    } else if (step.op === "stop") {
      stopped = true;
    } else if (step.op === "go") {
      // Another page loaded in the tab, once the step is told applied.
      going = step.url;
      stopped = true;
    } else if (step.op === "scroll") {
      window.scrollTo(0, step.y);
    } else if (step.op === "banner") {
      // An element at the top of the page, beside the chat, put in or taken
      // out: the document itself gains or loses a child.
      const shown = document.getElementById("zel-banner");
      if (shown) shown.remove();
      else {
        const banner = document.createElement("div");
        banner.id = "zel-banner";
        banner.textContent = step.text;
        document.body.insertBefore(banner, document.body.firstChild);
      }
    }
  };
  let applied = 0;
  let stopped = false;  // "stop": asks no more (a benchmark measures the page idle)
  let going = null;     // "go": the page to load once the step is told applied
  const poll = async () => {
    try {
      const steps = await (await fetch("/zel-steps?applied=" + applied, {cache: "no-store"})).json();
      for (const step of steps) { apply(step); applied++; }
    } catch (e) {}
    if (!stopped) setTimeout(poll, 30);
    else fetch("/zel-steps?applied=" + applied, {cache: "no-store"})  // says it stopped
        .catch(() => {}).finally(() => { if (going) location.href = going; });
  };
  poll();
}
