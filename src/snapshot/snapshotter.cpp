#include "snapshot/snapshotter.h"

#include <charconv>

#include "base/ax_vocabulary.h"
#include "base/limits.h"

namespace zel::snapshot {

using platform::AXValue;
namespace ax_error = platform::ax_error;

// ---- reading values ----

const std::vector<std::string>& AXSnapshotter::attributes() {
  static const std::vector<std::string> names{AX::Role,          AX::Subrole, AX::Title, AX::Description, AX::Value,
                                              AX::DOMClassList,  AX::DOMIdentifier, AX::URL, AX::Children};
  return names;
}
const std::vector<std::string>& AXSnapshotter::childrenOnly() {
  static const std::vector<std::string> names{AX::Children};
  return names;
}
const std::vector<std::string>& AXSnapshotter::pageOnly() {
  static const std::vector<std::string> names{AX::Role, AX::URL, AX::ElementBusy};
  return names;
}
const std::vector<std::string>& AXSnapshotter::pageAddressOnly() {
  static const std::vector<std::string> names{AX::Role, AX::URL};
  return names;
}
const std::vector<std::string>& AXSnapshotter::controls() {
  static const std::vector<std::string> names{AX::Role, AX::Identifier, AX::DOMIdentifier, AX::Children};
  return names;
}
const std::vector<std::string>& AXSnapshotter::addressesOnly() {
  static const std::vector<std::string> names{AX::Role, AX::URL, AX::Children};
  return names;
}

ElementRead elementValues(platform::Accessibility& ax, const platform::AXElement& e, const std::vector<std::string>& names,
                          size_t longestList) {
  ElementRead out;
  out.values.reserve(names.size());
  auto many = ax.attributes(e, names, longestList);
  if (many.error == ax_error::success && many.values.size() == names.size()) {
    for (auto& v : many.values) {
      if (v.kind == AXValue::Kind::placeholder) {
        out.values.emplace_back();
        if (!ax_error::tellsAbsence(static_cast<int32_t>(v.integer))) out.failed = true;
      } else {
        out.values.emplace_back(std::move(v));
      }
    }
    return out;
  }
  // A gone element, or an application that does not answer, answers no
  // single read either: asking for each would wait out the timeout once a
  // name.
  if (many.error == ax_error::invalidElement || many.error == ax_error::cannotComplete) {
    out.values.resize(names.size());
    out.failed = true;
    return out;
  }
  for (const auto& name : names) {
    auto one = ax.attribute(e, name);
    if (one.error != ax_error::success) {
      out.values.emplace_back();
      if (!ax_error::tellsAbsence(one.error)) out.failed = true;
      continue;
    }
    if (one.value.kind == AXValue::Kind::list && one.value.items.size() > longestList) one.value.items.resize(longestList);
    out.values.emplace_back(std::move(one.value));
  }
  return out;
}

std::optional<std::string> valueText(const std::optional<AXValue>& v) {
  if (!v) return std::nullopt;
  switch (v->kind) {
    case AXValue::Kind::text:
      if (v->text.empty()) return std::nullopt;
      return v->text;
    case AXValue::Kind::integer: return std::to_string(v->integer);
    case AXValue::Kind::boolean: return v->boolean ? "1" : "0";
    case AXValue::Kind::real: {
      char buffer[64];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v->real);
      if (ec != std::errc()) return std::nullopt;
      return std::string(buffer, end);
    }
    default: return std::nullopt;
  }
}

namespace {

std::optional<std::string> rawText(const std::optional<AXValue>& v) {
  if (v && v->kind == AXValue::Kind::text) return v->text;
  return std::nullopt;
}

std::optional<std::string> urlText(const std::optional<AXValue>& v) {
  if (v && v->kind == AXValue::Kind::url) return v->text;
  return std::nullopt;
}

std::vector<platform::AXElement> elementsOf(const std::optional<AXValue>& v) {
  std::vector<platform::AXElement> out;
  if (!v || v->kind != AXValue::Kind::list) return out;
  for (const auto& item : v->items) {
    if (item.kind != AXValue::Kind::element) return {};
    out.push_back(item.element);
  }
  return out;
}

std::vector<std::string> classesOf(const std::optional<AXValue>& v) {
  std::vector<std::string> out;
  if (!v || v->kind != AXValue::Kind::list) return out;
  for (const auto& item : v->items) {
    if (item.kind != AXValue::Kind::text) return {};
    out.push_back(item.text);
  }
  return out;
}

}  // namespace

trees::ElementValues<platform::AXElement> AXSnapshotter::Live::full(const Element& e, size_t longestList) {
  auto read = elementValues(ax_, e, attributes(), longestList);
  if (read.failed) ++failed_;
  const auto& v = read.values;
  trees::ElementValues<Element> out;
  out.node.role = valueText(v[0]);
  out.node.subrole = valueText(v[1]);
  out.node.title = valueText(v[2]);
  out.node.desc = valueText(v[3]);
  out.node.value = valueText(v[4]);
  out.node.domClasses = classesOf(v[5]);
  out.node.domID = valueText(v[6]);
  out.node.url = urlText(v[7]);
  out.children = elementsOf(v[8]);
  return out;
}

trees::ElementValues<platform::AXElement> AXSnapshotter::Live::addresses(const Element& e, size_t longestList) {
  auto read = elementValues(ax_, e, addressesOnly(), longestList);
  if (read.failed) ++failed_;
  const auto& v = read.values;
  trees::ElementValues<Element> out;
  out.node.role = valueText(v[0]);
  out.node.url = urlText(v[1]);
  out.children = elementsOf(v[2]);
  return out;
}

browsers::ControlValues<platform::AXElement> AXSnapshotter::LiveControls::control(const Element& e,
                                                                                  size_t longestList) {
  auto read = elementValues(ax_, e, controls(), longestList);
  if (read.failed) ++failed_;
  const auto& v = read.values;
  browsers::ControlValues<Element> out;
  out.role = rawText(v[0]);  // an empty role stays empty here
  if (auto id = rawText(v[1])) out.ids.push_back(*id);
  if (auto id = rawText(v[2])) out.ids.push_back(*id);
  out.children = elementsOf(v[3]);
  return out;
}

// ---- the snapshot ----

AXSnapshotter::AXSnapshotter(int64_t nodeBudget, Environment environment)
    : nodeBudget_(nodeBudget), env_(std::move(environment)) {}

AXSnapshotter::WindowList AXSnapshotter::windowList(const AXElement& app) const {
  auto& ax = env_.platform.accessibility();
  WindowList list;
  // One read of the three: the application looks at its windows once.
  const auto read = ax.attributes(app, {AX::Windows, AX::FocusedWindow, AX::MainWindow});
  list.error = read.error;
  if (read.error != ax_error::success || read.values.size() != 3) return list;
  if (read.values[0].kind == AXValue::Kind::placeholder) {
    // Why there is no list decides what is said of it: its slot tells.
    list.error = static_cast<int32_t>(read.values[0].integer);
    if (list.error == ax_error::success) list.error = ax_error::noValue;
  } else {
    list.windows = elementsOf(read.values[0]);
  }
  for (size_t i = 1; i < 3; ++i) {
    const AXValue& w = read.values[i];
    if (w.kind != AXValue::Kind::element) continue;
    bool known = false;
    for (const auto& taken : list.windows)
      if (ax.equal(taken, w.element)) known = true;
    if (!known) list.windows.push_back(w.element);
  }
  return list;
}

std::optional<std::vector<std::string>> AXSnapshotter::menuTitles(const AXElement& app, bool& failed) const {
  auto& ax = env_.platform.accessibility();
  const auto note = [&](int32_t error) {
    if (error != ax_error::success && !ax_error::tellsAbsence(error)) failed = true;
  };
  auto bar = ax.attribute(app, AX::MenuBar);
  note(bar.error);
  if (bar.error != ax_error::success || bar.value.kind != AXValue::Kind::element) return std::nullopt;
  auto items = ax.attribute(bar.value.element, AX::Children);
  note(items.error);
  if (items.error != ax_error::success || items.value.kind != AXValue::Kind::list || items.value.items.empty())
    return std::nullopt;
  std::vector<std::string> titles;
  for (const auto& item : items.value.items) {
    if (item.kind != AXValue::Kind::element) continue;
    auto title = ax.attribute(item.element, AX::Title);
    note(title.error);
    if (title.error == ax_error::success && title.value.kind == AXValue::Kind::text) titles.push_back(title.value.text);
  }
  return titles;
}

namespace {

bool isTrue(const std::optional<AXValue>& v) {
  return v && ((v->kind == AXValue::Kind::boolean && v->boolean) || (v->kind == AXValue::Kind::integer && v->integer != 0));
}

}  // namespace

std::optional<std::string> AXSnapshotter::pageURL(const AXElement& window) const { return findPage(window).url; }

AXSnapshotter::FoundPage AXSnapshotter::findPage(const AXElement& window, bool again) const {
  auto& ax = env_.platform.accessibility();
  // Where the system says which page the window shows, one look at that
  // page answers; the search asks every control on the way to it. The hint
  // is not trusted with what is read: the walked tree must hold the same
  // page (checked after the walk).
  FoundPage found;
  const auto& names = again ? pageAddressOnly() : pageOnly();
  if (const AXElement shown = ax.shownPage(window, names)) {
    const auto read = elementValues(ax, shown, names, 0);
    found.failed = read.failed;
    if (valueText(read.values[0]) == AX::WebArea)
      if (auto url = urlText(read.values[1])) {
        found.url = std::move(url);
        found.busy = !again && isTrue(read.values[2]);
        return found;
      }
  }
  FoundPage searched = searchedPage(window);
  searched.failed = searched.failed || found.failed;
  return searched;
}

AXSnapshotter::FoundPage AXSnapshotter::searchedPage(const AXElement& window) const {
  auto& ax = env_.platform.accessibility();
  FoundPage found;
  const auto note = [&](int32_t error) {
    if (error != ax_error::success && !ax_error::tellsAbsence(error)) found.failed = true;
  };
  // At most a budget of elements is looked at; children past what is left
  // would never be reached, so they are not asked for.
  std::vector<std::pair<AXElement, int>> pending{{window, 0}};
  size_t left = static_cast<size_t>(nodeBudget_);
  while (!pending.empty() && left > 0) {
    auto [e, depth] = std::move(pending.back());
    pending.pop_back();
    --left;
    // The role alone first: a page's own children are not asked for before
    // the page is judged. They are the page's, and listing them can hold a
    // browser for a second on a large page, long past the calls' timeout.
    const auto role = ax.attribute(e, AX::Role);
    note(role.error);
    if (role.error == ax_error::success && role.value.kind == AXValue::Kind::text && role.value.text == AX::WebArea) {
      auto url = ax.attribute(e, AX::URL);
      note(url.error);
      if (url.error == ax_error::success && url.value.kind == AXValue::Kind::url) {
        const auto busy = ax.attribute(e, AX::ElementBusy);
        note(busy.error);
        found.url = url.value.text;
        found.busy = busy.error == ax_error::success && isTrue(busy.value);
        return found;
      }
    }
    if (depth >= limits.pageSearchDepth) continue;
    const auto read = elementValues(ax, e, childrenOnly(), left);
    found.failed = found.failed || read.failed;
    auto children = elementsOf(read.values[0]);
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, depth + 1);
  }
  return found;
}

bool AXSnapshotter::walkedPageIs(const AXElement& window, const trees::AXNode& tree,
                                 const std::optional<std::string>& judged, bool& failed) const {
  const trees::AXNode* page = tree.first([](const trees::AXNode& n) { return trees::hasRole(n, AX::WebArea); });
  // A walk that stopped before any page read nothing of one.
  if (!page) return true;
  if (page->url) return page->url == judged;
  // A page without an address is judged by the first page inside it, which
  // the walk leaves out; only the search finds that one.
  const FoundPage searched = searchedPage(window);
  failed = failed || searched.failed;
  return searched.url == judged;
}

std::optional<SnapshotError> AXSnapshotter::lookAgain(const Target& target, const std::string& bundleID) const {
  auto& ax = env_.platform.accessibility();
  if (!ax.isTrusted()) return SnapshotError{SnapshotError::Kind::notTrusted, ""};
  bool running = false;
  for (const auto& app : env_.platform.workspace().runningApps(bundleID))
    if (app.pid == target.process.pid) running = true;
  if (!running) return SnapshotError{SnapshotError::Kind::notRunning, bundleID};
  // An application slow to answer is still there: what it did not answer
  // in time is a hole in this read, and the next read asks again. One that
  // answers with a failure no longer can be read.
  const WindowList list = windowList(target.application);
  if (list.error != ax_error::success && list.error != ax_error::cannotComplete && !ax_error::tellsAbsence(list.error))
    return SnapshotError{SnapshotError::Kind::unreadable, bundleID};
  return std::nullopt;
}

std::variant<Target, SnapshotError> AXSnapshotter::resolve(const std::string& bundleID) const {
  Target target;
  target.known = browsers::KnownApp::named(bundleID, env_.platform.system());
  const auto found = AppSignature::vendorsApp(env_.platform.workspace(), env_.signatures, target.known);
  if (found.kind == AppSignature::Found::Kind::none) return SnapshotError{SnapshotError::Kind::notRunning, bundleID};
  if (found.kind == AppSignature::Found::Kind::changedOnDisk)
    return SnapshotError{SnapshotError::Kind::needsRestart, bundleID};
  target.process = found.app;
  auto& ax = env_.platform.accessibility();
  target.application = ax.application(target.process.pid);
  ax.setMessagingTimeout(target.application, limits.messagingTimeout);
  if (target.known.browser)
    target.language =
        browsers::Browsers::interfaceLanguage(env_.platform.preferences().appleLanguages(bundleID, target.process.pid));
  return target;
}

AXSnapshotter::Copied AXSnapshotter::copied(const Outcome& outcome) {
  if (const auto* error = std::get_if<SnapshotError>(&outcome)) return *error;
  std::vector<trees::AXNode> trees;
  for (const auto& tree : std::get<Windows>(outcome)) trees.push_back(*tree);
  return trees;
}

AXSnapshotter::Outcome AXSnapshotter::snapshot(const std::string& bundleID, const PageFilter* page,
                                               const PlanFactory* plan, SnapshotTrace* trace,
                                               bool acceptUnfinished) const {
  SnapshotTrace silent;
  SnapshotTrace& told = trace ? *trace : silent;
  auto& ax = env_.platform.accessibility();
  if (!ax.isTrusted()) return SnapshotError{SnapshotError::Kind::notTrusted, ""};

  auto resolved = resolve(bundleID);
  if (auto* error = std::get_if<SnapshotError>(&resolved)) return *error;
  const Target& target = std::get<Target>(resolved);
  const AXElement& app = target.application;
  const browsers::Browser* browser = target.known.browser;
  const std::optional<std::string>& language = target.language;

  WindowList list = windowList(app);
  bool switched = false;
  if (list.windows.empty()) {
    env_.treeSwitch.enable(target, true);
    switched = true;
    list = windowList(app);
    if (list.windows.empty()) {
      const bool quiet = list.error == ax_error::success || ax_error::tellsAbsence(list.error);
      return SnapshotError{quiet ? SnapshotError::Kind::noVisibleWindow : SnapshotError::Kind::unreadable, bundleID};
    }
  }

  // Something of this read could not be read now (as opposed to: was not
  // there): the application may have ended, or the bus gone, in the middle
  // of it. Then it is looked at again before anything read counts.
  bool faulted = false;
  // Something was passed over that a read soon may find whole.
  bool unsettled = false;
  // What the read found, unless the application is gone by its end.
  const auto finish = [&](Windows found) -> Outcome {
    if (faulted)
      if (auto gone = lookAgain(target, bundleID)) return *gone;
    if (unsettled) told.unsettled();
    return found;
  };

  // The windows still to read, by their place in the window list, with the
  // title screening read.
  struct Window {
    size_t index;
    AXElement element;
    std::optional<std::string> title;
  };
  std::vector<Window> windows;
  if (browser) {
    const auto& rule = browser->privateWindow;
    // A browser whose windows cannot be judged now is not read, and its tree
    // is not switched on.
    const bool allowed =
        !rule.alwaysPrivate || browsers::PrivateWindows::allowsReading(*rule.alwaysPrivate, env_.home,
                                                                       browsers::PrivateWindows::heldByAnotherProcess);
    if (!allowed || !browsers::PrivateWindows::languageAllows(rule, language)) {
      told.browserUnjudged(!allowed ? SnapshotTrace::Unjudged::alwaysPrivate : SnapshotTrace::Unjudged::language);
      return finish({});
    }
    if (!switched) env_.treeSwitch.enable(target, true);

    std::optional<std::vector<std::string>> menus;
    if (!rule.titleLanguages.empty() && rule.menusConfirmLanguage) menus = menuTitles(app, faulted);
    if (!browsers::PrivateWindows::readsIn(rule, language, menus)) {
      told.browserUnjudged(SnapshotTrace::Unjudged::menus);
      unsettled = faulted;
      return finish({});
    }
    LiveControls controlSource(ax);
    for (size_t i = 0; i < list.windows.size(); ++i) {
      const AXElement& w = list.windows[i];
      const size_t failedBefore = controlSource.failed();
      std::optional<std::string> title;
      auto t = ax.attribute(w, AX::Title);
      if (t.error == ax_error::success && t.value.kind == AXValue::Kind::text) title = t.value.text;
      const browsers::WindowVerdict verdict = browsers::PrivateWindows::windowVerdict(rule, controlSource, w, title);
      // A window that could not be judged now is not read (it may be
      // private), but neither is it known to be private.
      const bool judgedBlind = (t.error != ax_error::success && !ax_error::tellsAbsence(t.error)) ||
                               controlSource.failed() > failedBefore;
      faulted = faulted || judgedBlind;
      if (verdict == browsers::WindowVerdict::read) {
        windows.push_back({i, w, std::move(title)});
        continue;
      }
      unsettled = unsettled || judgedBlind;
      told.windowPrivate(i, title, verdict);
    }
  } else {
    if (!switched) env_.treeSwitch.enable(target, true);
    for (size_t i = 0; i < list.windows.size(); ++i) windows.push_back({i, list.windows[i], std::nullopt});
  }

  Windows trees;
  for (const auto& window : windows) {
    std::unique_ptr<trees::ReadPlan> windowPlan;
    std::optional<std::string> url;
    if (page) {
      const FoundPage found = findPage(window.element);
      url = found.url;
      faulted = faulted || found.failed;
      browsers::PageVerdict verdict = url ? (*page)(*url) : browsers::PageVerdict::noPage;
      // A page whose address could not be read is no page without one.
      if (!url && found.failed) verdict = browsers::PageVerdict::unfinished;
      // A page still loading is read once loaded, or once waiting for it is over.
      if (verdict == browsers::PageVerdict::read && found.busy && !acceptUnfinished)
        verdict = browsers::PageVerdict::stillLoading;
      if (verdict != browsers::PageVerdict::read) {
        if (verdict == browsers::PageVerdict::unfinished || verdict == browsers::PageVerdict::stillLoading)
          unsettled = true;
        told.pageRefused(window.index, window.title, url, verdict);
        continue;
      }
      if (plan) windowPlan = (*plan)(*url);
    }
    int64_t budget = nodeBudget_;
    ax.admitted(window.element);
    Live source(ax, sealed_.get());
    auto tree = trees::PlannedWalk::shared(source, window.element, windowPlan.get(), budget, walked_.get());
    // An element that could not be read is a hole in the tree, not an
    // element without content: the window is passed over for this read.
    const bool whole = source.failed() == 0;
    faulted = faulted || !whole;
    if (page) {
      // The page may have changed while it was read (a link followed,
      // another address typed in): a window that now shows another page is
      // dropped, so that nothing of a page the filter never saw leaves the
      // read. An address that cannot be read again (an application slow to
      // answer after a long read) is no other page.
      const FoundPage after = findPage(window.element, true);
      faulted = faulted || after.failed;
      if (after.url && after.url != url) {
        unsettled = true;
        told.pageRefused(window.index, window.title, after.url, browsers::PageVerdict::changedWhileRead);
        continue;
      }
      // What was walked must be the page judged: the page the system said
      // the window shows may not be the one the walk met first, which is
      // what everything after the read takes for the window's page.
      if (tree && !walkedPageIs(window.element, *tree, url, faulted)) {
        unsettled = true;
        told.pageRefused(window.index, window.title, std::nullopt, browsers::PageVerdict::changedWhileRead);
        continue;
      }
    }
    if (!whole && !acceptUnfinished) {
      unsettled = true;
      told.pageRefused(window.index, window.title, url, browsers::PageVerdict::unfinished);
      continue;
    }
    told.walked(window.index, nodeBudget_ - budget, budget <= 0, whole);
    trees.push_back(tree ? std::move(tree) : std::make_shared<const trees::AXNode>());
  }
  return finish(std::move(trees));
}

}  // namespace zel::snapshot
