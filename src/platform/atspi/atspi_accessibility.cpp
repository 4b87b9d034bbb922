#include "platform/atspi/atspi_accessibility.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

#include "base/ax_vocabulary.h"
#include "base/limits.h"
#include "platform/atspi/answer_fingerprint.h"
#include "platform/atspi/role_membership.h"
#include "platform/atspi/reply_reader.h"
#include "platform/atspi/translation.h"

namespace zel::platform::atspi {

namespace {

constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* registry = "org.a11y.atspi.Registry";

int32_t errorOf(Failure f) {
  switch (f) {
    case Failure::none: return ax_error::success;
    case Failure::gone: return ax_error::invalidElement;
    case Failure::unsupported: return ax_error::attributeUnsupported;
    case Failure::timedOut: return ax_error::cannotComplete;
    case Failure::other: return ax_error::cannotComplete;
  }
  return ax_error::cannotComplete;
}



// The role names, looked up once: every element read needs one.
const std::string& roleName(uint32_t role) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (int r = 0; r < ATSPI_ROLE_LAST_DEFINED; ++r) {
      gchar* name = atspi_role_get_name(static_cast<AtspiRole>(r));
      out.emplace_back(name ? name : "unknown");
      g_free(name);
    }
    return out;
  }();
  static const std::string unknown = "unknown";
  return role < names.size() ? names[role] : unknown;
}

}  // namespace

struct AtspiAccessibility::Element : AXElementHandle {
  enum class Kind { application, object, run };
  Kind kind = Kind::object;
  std::shared_ptr<std::atomic<int>> timeoutMs;  // shared by every element of one application
  std::string busName;  // empty when the application is not on the bus
  Pid pid = 0;
  const Toolkit* toolkit = &toolkitNamed("");
  std::string path;
  bool inWeb = false;
  int pageDepth = -1;  // levels below the page's top (its document's children are 1); -1 outside a page
  std::string run;  // the text of a run
  std::string_view made;  // the role of a run made as another element (a table's column); empty: a static text
  std::shared_ptr<const Fetched> prefetched;
  // The number of the kept answer `prefetched` is, when it stands for a part
  // asked whole by an earlier read; 0 otherwise.
  uint64_t sealed = 0;
  // A window's control on the way to its page that was not asked this read:
  // it stands as an earlier read answered it (its children are read anew).
  bool standing = false;
  // The key of the window that said it shows this page, for a page made from
  // what a window said; empty otherwise.
  std::string shownIn;
  // A child of the application itself: a window, or a frame for a pop-up.
  bool topLevel = false;
  // In a window behind another of its application's windows, the one the
  // person is using: nobody types into it (see `keptParts`).
  bool behind = false;
};

// One object as read, with its children once they are read ahead (the
// `children` of the object it is). Set before the handle is shared, never after.
struct AtspiAccessibility::Fetched : AtspiObject {
  Failure failure = Failure::none;
  Translation translation;
  std::vector<Reference> refs;  // where its children live
  int32_t childCount = -1;      // as the object says; -1 when it did not
  // The library's children, made ahead when the element was read with its subtree.
  std::optional<std::vector<AXElement>> made;
  // Not read below because it is hidden: its subtree is in no list.
  bool hidden = false;
  // Something that may change was asked of it that a subtree call does not
  // tell (its state, text, an address; not its role or attributes, which an
  // object keeps): a part holding it is not all told by asking for it whole.
  bool beyondTree = false;
  // Its name, description, child count or children were asked by calls of
  // their own, not told by a subtree call.
  bool toldApart = false;
  // Its children are its list as an earlier read asked it (`lists_`).
  bool childrenKept = false;
  // Read in outline (`fetch`): no name, text or address was asked, nor a
  // document's children (its child count stays -1 until they are).
  bool outline = false;
  // Read in outline but for a document's address, which was asked.
  bool addressed = false;
};

// What a subtree call told about one object: everything a read asks but its
// role (and, for Gecko, its text).
struct AtspiAccessibility::Known {
  std::string name;
  std::string description;
  std::optional<std::map<std::string, std::string>> attributes;  // when they were asked for
  int32_t childCount = 0;
  std::vector<Reference> children;
  std::optional<uint32_t> role;  // when told by membership (`learnRoles`)
  // Moved into an answer by `fetch`: an object listed twice is asked the
  // second time.
  bool taken = false;
};

AtspiAccessibility::AtspiAccessibility(const Bus& bus, const SwitchRecord* record, Now now, double partRecheck)
    : bus_(bus), record_(record), now_(std::move(now)), parts_(partRecheck), lists_(partRecheck), structure_(bus) {}

AtspiAccessibility::~AtspiAccessibility() { restoreSwitch(); }

void AtspiAccessibility::restoreSwitch() {
  std::unique_lock g(lock_);
  switched_.clear();
  settleSwitch(g, false);
}

void AtspiAccessibility::switchFor(Pid pid, bool on) {
  std::unique_lock g(lock_);
  if (on) switched_.insert(pid);
  else switched_.erase(pid);
  settleSwitch(g, on);
}

void AtspiAccessibility::settleSwitch(std::unique_lock<std::mutex>& g, bool on) {
  // One change at a time, made with no lock held: the bus calls and the
  // record's file are outside it, and a second change waits for the first.
  switchSettled_.wait(g, [this] { return !switching_; });
  const bool turnOn = on && !turnedOn_;
  const bool turnOff = !on && turnedOn_ && switched_.empty();
  if (!turnOn && !turnOff) return;
  switching_ = true;
  g.unlock();
  bool nowOn = false;
  if (turnOn && bus_.accessibilityEnabled() == false) {
    // Written down first: a process killed right after still has its
    // switch put back by the next start.
    if (record_) record_->turnedOn();
    bus_.setAccessibilityEnabled(true);
    nowOn = true;
  } else if (turnOff) {
    bus_.setAccessibilityEnabled(false);
    if (record_) record_->putBack();
  }
  g.lock();
  turnedOn_ = nowOn;
  switching_ = false;
  switchSettled_.notify_all();
}

bool AtspiAccessibility::isTrusted() { return bus_.reachable(); }

uint64_t AtspiAccessibility::calls() const { return calls_.load(); }

std::vector<Reply> AtspiAccessibility::send(std::vector<Call> calls, int timeoutMs, const Bus::Arrived& arrived) {
  if (calls.empty()) return {};
  calls_ += calls.size();
  ++volleys_;
  return bus_.all(std::move(calls), timeoutMs, arrived);
}

std::shared_ptr<AtspiAccessibility::Element> AtspiAccessibility::handleOf(const BusApp& app) const {
  auto e = std::make_shared<Element>();
  e->kind = Element::Kind::application;
  e->pid = app.pid;
  e->busName = app.busName;
  e->toolkit = &toolkitNamed(app.toolkit);
  e->path = rootPath;
  e->timeoutMs = std::make_shared<std::atomic<int>>(static_cast<int>(limits.messagingTimeout * 1000));
  return e;
}

std::shared_ptr<AtspiAccessibility::Element> AtspiAccessibility::childOf(const Element& parent, const Fetched& data,
                                                                         const Reference& ref) {
  auto child = std::make_shared<Element>();
  child->timeoutMs = parent.timeoutMs;
  child->pid = parent.pid;
  child->toolkit = parent.toolkit;
  child->busName = ref.busName.empty() ? parent.busName : ref.busName;
  child->path = ref.path;
  child->inWeb = parent.inWeb || data.translation.isDocument;
  child->pageDepth = parent.inWeb ? parent.pageDepth + 1 : child->inWeb ? 1 : -1;
  child->topLevel = parent.kind == Element::Kind::application;
  child->behind = parent.behind;
  return child;
}

std::vector<BusApp> AtspiAccessibility::applications() {
  const int timeout = static_cast<int>(limits.messagingTimeout * 1000) * 4;
  // A bus started again names other applications as the last one did.
  if (const uint64_t generation = bus_.generation(); generation != busGeneration_.load()) {
    {
      std::lock_guard g(lock_);
      known_.clear();
      subtreeCalls_.clear();
    }
    mirror_.forget();
    parts_.forget();
    lists_.forget();
    madeLists_.forget();
    shownRuns_.forget();
    busGeneration_ = generation;
  }
  std::vector<Call> ask;
  ask.push_back({registry, rootPath, accessibleInterface, "GetChildren", nullptr});
  const Reply listed = std::move(send(std::move(ask), timeout)[0]);
  if (listed.failure != Failure::none || !g_variant_is_of_type(listed.value.get(), G_VARIANT_TYPE("(a(so))")))
    return {};
  std::vector<std::string> names;
  {
    GVariant* list = g_variant_get_child_value(listed.value.get(), 0);
    for (size_t i = 0; i < g_variant_n_children(list); ++i) {
      const gchar* name = nullptr;
      const gchar* path = nullptr;
      g_variant_get_child(list, i, "(&s&o)", &name, &path);
      if (name && *name) names.emplace_back(name);
    }
    g_variant_unref(list);
  }
  std::vector<std::string> unknown;
  {
    std::lock_guard g(lock_);
    for (const auto& n : names)
      if (!known_.contains(n)) unknown.push_back(n);
  }
  if (!unknown.empty()) {
    std::vector<Call> calls;
    for (const auto& n : unknown) {
      calls.push_back({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "GetConnectionUnixProcessID", g_variant_new("(s)", n.c_str())});
      calls.push_back({n, rootPath, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", "org.a11y.atspi.Application", "ToolkitName")});
    }
    auto replies = send(std::move(calls), timeout);
    std::lock_guard g(lock_);
    for (size_t i = 0; i < unknown.size(); ++i) {
      const Reply& pid = replies[2 * i];
      const Reply& toolkit = replies[2 * i + 1];
      if (pid.failure != Failure::none || !g_variant_is_of_type(pid.value.get(), G_VARIANT_TYPE("(u)"))) continue;
      BusApp app;
      app.busName = unknown[i];
      guint32 p = 0;
      g_variant_get(pid.value.get(), "(u)", &p);
      app.pid = static_cast<Pid>(p);
      if (toolkit.failure == Failure::none)
        if (auto name = ReplyReader::boxedString(toolkit.message.get())) app.toolkit = std::move(*name);
      if (known_.size() > limits.busApplications) known_.clear();
      known_[app.busName] = app;
    }
  }
  std::vector<BusApp> out;
  std::lock_guard g(lock_);
  for (const auto& n : names)
    if (auto it = known_.find(n); it != known_.end()) out.push_back(it->second);
  return out;
}

std::optional<Pid> AtspiAccessibility::activeApplication() {
  for (const auto& app : applications()) {
    for (const auto& w : windows(*handleOf(app)))
      if (static_cast<const Element*>(w.get())->prefetched->node.active) return app.pid;
  }
  return std::nullopt;
}

std::optional<Pid> AtspiAccessibility::pidOf(const std::string& busName) {
  {
    std::lock_guard g(lock_);
    if (auto it = known_.find(busName); it != known_.end()) return it->second.pid;
  }
  for (const auto& app : applications())
    if (app.busName == busName) return app.pid;
  return std::nullopt;
}

AXElement AtspiAccessibility::application(Pid pid) {
  for (const auto& app : applications())
    if (app.pid == pid) return handleOf(app);
  // Not on the bus (yet): every read of it cannot complete.
  BusApp absent;
  absent.pid = pid;
  return handleOf(absent);
}

void AtspiAccessibility::setMessagingTimeout(const AXElement& element, double seconds) {
  const auto* e = dynamic_cast<const Element*>(element.get());
  if (!e || !(seconds > 0)) return;
  e->timeoutMs->store(static_cast<int>(std::clamp(seconds * 1000, 1.0, static_cast<double>(limits.busLongestTimeoutMs))));
}

namespace {

// What a reply is the answer to, in a volley of calls about several elements.
enum class Asked { role, attributes, properties, children, text, state, document, link };

}  // namespace

namespace {

// Whether an element's role and attributes may be kept between reads: an
// object (page content or the browser's own controls around it) of a
// toolkit whose object paths last, so that a path names one object for
// good. Its name, text, children and states are asked every time.
bool mirrored(const AtspiAccessibility::Element& e) {
  return e.kind == AtspiAccessibility::Element::Kind::object && e.toolkit->pathsAreLasting;
}

// Whether an AT-SPI role is a document's, which tells an address.
bool isDocumentRole(const std::string& role) {
  return role == "document web" || role == "document frame" || role == "document text";
}

// Whether a state set, as `Accessible.GetState` tells it (bits in words of
// 32), holds `state`.
bool hasState(const std::vector<uint32_t>& words, unsigned state) {
  return state / 32 < words.size() && ((words[state / 32] >> (state % 32)) & 1u) != 0;
}

}  // namespace

std::vector<std::shared_ptr<AtspiAccessibility::Fetched>> AtspiAccessibility::fetch(
    const std::vector<const Element*>& elements, int timeoutMs, KnownSubtree* known, bool keptLists, bool outline,
    bool address, std::vector<Call> alongside, std::vector<Reply>* alongsideReplies) {
  std::vector<std::shared_ptr<Fetched>> out;
  // What a subtree call told already is not asked again, nor the role and
  // attributes an earlier read learnt of an object.
  std::vector<bool> told;
  std::vector<bool> typed;  // role known
  std::vector<bool> attributed;  // attributes known
  std::vector<bool> remembered;  // role and attributes kept from an earlier read
  std::vector<bool> incomplete(elements.size(), false);
  // A text kept from an earlier read stands while no structure event named
  // its object since it was asked; this read's answers hold from here on.
  const uint64_t heardFrom = structure_.mark();
  std::vector<KeptText> keptText(elements.size());
  std::vector<std::optional<uint64_t>> keptPopup(elements.size());  // as `MirroredObject::quietPopupFrom`
  std::vector<char> popupStands(elements.size(), 0);
  std::vector<std::optional<MirroredObject::QuietList>> keptList(elements.size());
  std::vector<char> holdsPage(elements.size(), 0);
  // A window whose state and children stand, or a document whose children do.
  enum class Stands : char { no, window, page };
  std::vector<Stands> listStands(elements.size(), Stands::no);
  std::vector<char> textAsked(elements.size(), 0);    // and answered
  std::vector<char> textLacking(elements.size(), 0);  // the object said it has no text
  const auto now = now_();
  for (const Element* e : elements) {
    auto f = std::make_shared<Fetched>();
    f->node.inWeb = e->inWeb;
    const auto k = known ? known->find(e->path) : KnownSubtree::iterator();
    told.push_back(known && k != known->end() && !k->second.taken);
    typed.push_back(false);
    attributed.push_back(false);
    if (told.back()) {
      // Taken, not copied: a walk reads each object once. What stays is
      // that it was told (and its child count).
      f->node.name = std::move(k->second.name);
      f->node.description = std::move(k->second.description);
      if (k->second.attributes) {
        f->node.attributes = std::move(*k->second.attributes);
        attributed.back() = true;
      }
      f->childCount = k->second.childCount;
      f->refs = std::move(k->second.children);
      k->second.taken = true;
      if (k->second.role) {
        f->node.role = roleName(*k->second.role);
        typed.back() = true;
      }
    }
    // An object read before keeps its role and attributes: only what may
    // change is asked.
    remembered.push_back(false);
    if (mirrored(*e))
      if (auto kept = mirror_.find(ObjectMirror::key(e->busName, e->path), now)) {
        f->node.role = kept->role;
        typed.back() = true;
        remembered.back() = true;
        if (!attributed.back()) f->node.attributes = kept->attributes;
        attributed.back() = true;
        // What stands of a text, a pop-up or a list is for reads that ask them.
        if (!outline) {
          keptText[out.size()] = kept->text;
          if (e->topLevel) keptPopup[out.size()] = kept->quietPopupFrom;
          keptList[out.size()] = kept->quietList;
          holdsPage[out.size()] = kept->holdsPage && !e->inWeb;
        }
      }
    out.push_back(std::move(f));
  }
  if (elements.empty()) return {};
  // Which kept texts' objects a structure event named since they were
  // asked (all of them, when some events may have been missed).
  std::optional<uint64_t> oldest;
  for (const KeptText& t : keptText)
    if (t.kind == KeptText::Kind::marks) oldest = std::min(oldest.value_or(t.heardFrom), t.heardFrom);
  for (const auto& from : keptPopup)
    if (from) oldest = std::min(oldest.value_or(*from), *from);
  for (const auto& list : keptList)
    if (list) oldest = std::min(oldest.value_or(list->heardFrom), list->heardFrom);
  std::optional<StructureEvents::Heard> heardSince;
  std::unordered_set<std::string> namedSince;
  if (oldest) {
    heardSince = structure_.since(*oldest);
    namedSince.insert(heardSince->keys.begin(), heardSince->keys.end());
  }
  // A pop-up's frame stands as nameless and inactive while no event named it
  // since: asked nothing, it is left out of the windows as ever. Chromium
  // keeps one for each of its pop-ups, two or more a window: asking each its
  // name and state was an eighth of a steady read's calls with 20 windows.
  for (size_t i = 0; i < elements.size(); ++i) {
    if (!keptPopup[i] || !heardSince->whole) continue;
    const Element& e = *elements[i];
    if (namedSince.contains(ObjectMirror::key(e.busName, e.path))) continue;
    popupStands[i] = 1;
    Fetched& f = *out[i];
    f.node.name.clear();
    f.node.active = false;
    f.childCount = 0;
  }
  const auto textStands = [&](size_t i) {
    const KeptText& kept = keptText[i];
    if (kept.kind == KeptText::Kind::ask) return false;
    const Element& e = *elements[i];
    const bool named = kept.kind == KeptText::Kind::marks &&
                       (!heardSince || !heardSince->whole || namedSince.contains(ObjectMirror::key(e.busName, e.path)));
    if (!kept.stands(named, out[i]->childCount)) return false;
    out[i]->node.text = keptText[i].text();
    return true;
  };

  const auto mark = [](Fetched& f, Asked what) {
    if (what == Asked::properties || what == Asked::children) f.toldApart = true;
    else if (what != Asked::role && what != Asked::attributes) f.beyondTree = true;
  };
  // Each volley asks what is needed of every element at once; the second
  // asks what only the role tells is needed (a window's state, a document's
  // address). A call costs the browser about a tenth of a millisecond on its
  // main thread, so nothing is asked that the translation does not read.
  auto volley = [&](const std::vector<std::pair<size_t, Asked>>& asked, std::vector<Call> calls,
                    std::vector<Reply>* extra = nullptr) {
    auto replies = send(std::move(calls), timeoutMs);
    if (extra) {
      extra->assign(std::make_move_iterator(replies.begin() + static_cast<ptrdiff_t>(asked.size())),
                    std::make_move_iterator(replies.end()));
      replies.resize(asked.size());
    }
    for (size_t k = 0; k < replies.size(); ++k) {
      Fetched& f = *out[asked[k].first];
      const Reply& r = replies[k];
      sd_bus_message* m = r.message.get();
      const Asked what = asked[k].second;
      if (what == Asked::role) {
        const auto role = r.failure == Failure::none ? ReplyReader::word(m) : std::nullopt;
        if (!role) {
          f.failure = r.failure == Failure::none ? Failure::other : r.failure;
          continue;
        }
        f.node.role = roleName(*role);
        continue;
      }
      if (what == Asked::text && r.failure == Failure::unsupported) {
        // No text: a value the object has not, and keeps not having.
        textLacking[asked[k].first] = 1;
        continue;
      }
      if (r.failure != Failure::none) {
        incomplete[asked[k].first] = true;
        // An object that is gone or did not answer is no object without
        // that value: every read of it fails, so that a page is never taken
        // for whole with a hole in it. So does one whose structure or name
        // could not be read; an interface it lacks is only a value it has not.
        const bool essential = what == Asked::attributes || what == Asked::properties || what == Asked::children ||
                               what == Asked::state;
        if (r.failure == Failure::gone || r.failure == Failure::timedOut || (r.failure == Failure::other && essential))
          if (f.failure == Failure::none) f.failure = r.failure;
        continue;
      }
      switch (what) {
        case Asked::attributes:
          if (auto attributes = ReplyReader::stringMap(m)) f.node.attributes = std::move(*attributes);
          break;
        case Asked::properties:
          if (auto p = ReplyReader::properties(m)) {
            if (p->name) f.node.name = std::move(*p->name);
            if (p->description) f.node.description = std::move(*p->description);
            if (p->childCount) f.childCount = *p->childCount;
          }
          break;
        case Asked::children:
          if (auto refs = ReplyReader::references(m, elements[asked[k].first]->busName)) f.refs = std::move(*refs);
          break;
        case Asked::text:
          if (auto s = ReplyReader::string(m)) {
            f.node.text = std::move(*s);
            textAsked[asked[k].first] = 1;
          }
          break;
        case Asked::state:
          if (auto words = ReplyReader::words(m)) {
            auto has = [&](unsigned state) { return hasState(*words, state); };
            f.node.active = has(ATSPI_STATE_ACTIVE);
            f.node.multiLine = has(ATSPI_STATE_MULTI_LINE);
            f.node.checked = has(ATSPI_STATE_CHECKED) || has(ATSPI_STATE_PRESSED);
            f.node.indeterminate = has(ATSPI_STATE_INDETERMINATE);
            f.node.busy = has(ATSPI_STATE_BUSY);
            if (has(ATSPI_STATE_DEFUNCT)) f.failure = Failure::gone;
          }
          break;
        case Asked::document:
          if (auto doc = ReplyReader::stringMap(m)) {
            for (const char* key : {"URI", "DocURL"})
              if (auto it = doc->find(key); it != doc->end() && !it->second.empty()) f.node.address = it->second;
          }
          break;
        case Asked::link:
          if (auto s = ReplyReader::string(m); s && !s->empty()) f.node.address = std::move(*s);
          break;
        case Asked::role: break;
      }
    }
  };

  std::vector<std::pair<size_t, Asked>> asked;
  std::vector<Call> calls;
  std::vector<char> documentAsked(elements.size(), 0);  // its state and address, in the first volley
  std::vector<char> childrenAsked(elements.size(), 0);  // its list, in the first volley
  // A page's document, as a window shows it.
  const auto page = [](const Element& e, const Fetched& f) {
    return !e.inWeb && (f.node.role == "document web" || f.node.role == "document frame");
  };
  for (size_t i = 0; i < elements.size(); ++i) {
    const Element& e = *elements[i];
    const std::string& bus = e.busName;
    const std::string& path = e.path;
    auto ask = [&](Asked what, const char* interface, const char* method, GVariant* arguments = nullptr) {
      asked.emplace_back(i, what);
      calls.push_back({bus, path, interface, method, arguments});
      mark(*out[i], what);
    };
    if (popupStands[i]) continue;
    if (!typed[i]) ask(Asked::role, accessibleInterface, "GetRole");
    if (!attributed[i]) ask(Asked::attributes, accessibleInterface, "GetAttributes");
    if (outline) {
      // A page's address, when its role is known already: with the first.
      if (address && typed[i] && page(e, *out[i])) {
        ask(Asked::document, "org.a11y.atspi.Document", "GetAttributes");
        documentAsked[i] = 1;
      }
      continue;
    }
    if (!told[i])
      ask(Asked::properties, "org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", accessibleInterface));
    // The control that holds a window's page is asked its list every read:
    // with its name.
    if (holdsPage[i] && !told[i]) {
      ask(Asked::children, accessibleInterface, "GetChildren");
      childrenAsked[i] = 1;
    }
    // A document whose role is known already is asked its state and
    // address with its name: a page looked at to judge its window costs one
    // round trip, not two (its children mostly stand).
    if (typed[i] && !told[i] && isDocumentRole(out[i]->node.role)) {
      ask(Asked::state, accessibleInterface, "GetState");
      ask(Asked::document, "org.a11y.atspi.Document", "GetAttributes");
      documentAsked[i] = 1;
    }
    // A text kept from an earlier read may stand: whether it does waits for
    // the child count, told by this volley where no subtree call told it.
    if (!e.toolkit->textRunsAreChildren && keptText[i].kind == KeptText::Kind::ask)
      ask(Asked::text, "org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1));
  }
  // Calls of the caller's own go with the first volley.
  for (auto& c : alongside) calls.push_back(std::move(c));
  volley(asked, std::move(calls), alongsideReplies);
  // A document answered as the browser answers before it has the page's
  // attributes: its names and texts are empty too, so the page is not read
  // now (the read that asked them made the browser fetch them). Nor are
  // those attributes kept; an outline, which needs only the role, stands,
  // but not one asked the page's address.
  for (size_t i = 0; i < elements.size(); ++i) {
    Fetched& f = *out[i];
    if (elements[i]->toolkit->documentsTellTag && f.failure == Failure::none && f.node.role == "document web" &&
        !f.node.attributes.contains("tag")) {
      if (!outline || address) f.failure = Failure::other;
      incomplete[i] = true;
    }
  }

  asked.clear();
  calls.clear();
  std::vector<size_t> deferred;  // nameless frames at the top, by index
  // A frame of the application's own: a pop-up's, nameless, or a window.
  const auto topFrame = [](const Element& e, const Fetched& f) {
    return e.topLevel && (f.node.role == "frame" || f.node.role == "window");
  };
  const auto popup = [&](const Element& e, const Fetched& f) { return topFrame(e, f) && f.node.name.empty(); };
  const auto window = [&](const Element& e, const Fetched& f) { return topFrame(e, f) && !f.node.name.empty(); };
  // A window's state and children, and a page's document's children, stand
  // as last answered while no event named it since: a title, a document's
  // state and address, just asked or asked below, are all that may have
  // changed unheard. With 20 windows that was a sixth of a steady read's
  // calls (a page's document is looked at before its walk and after).
  for (size_t i = 0; i < elements.size(); ++i) {
    const auto& kept = keptList[i];
    Fetched& f = *out[i];
    if (!kept || !heardSince->whole || f.failure != Failure::none ||
        f.childCount != static_cast<int32_t>(kept->children.size()) ||
        namedSince.contains(ObjectMirror::key(elements[i]->busName, elements[i]->path)))
      continue;
    if (window(*elements[i], f)) {
      listStands[i] = Stands::window;
      f.node.active = kept->active;
    } else if (page(*elements[i], f)) {
      listStands[i] = Stands::page;
    } else {
      continue;
    }
    f.refs = kept->children;
    f.childrenKept = true;
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    const Element& e = *elements[i];
    const Fetched& f = *out[i];
    if (f.failure != Failure::none || popupStands[i] || listStands[i] == Stands::window) continue;
    const std::string& role = f.node.role;
    auto ask = [&](Asked what, const char* interface, const char* method, GVariant* arguments = nullptr) {
      asked.emplace_back(i, what);
      calls.push_back({e.busName, e.path, interface, method, arguments});
      mark(*out[i], what);
    };
    if (outline) {
      // A page's document is told by its role alone: what it lists is asked
      // when asked for (`answer`), which a look at controls never does; its
      // address only when that is what is asked.
      if (page(e, f)) {
        if (address && !documentAsked[i]) ask(Asked::document, "org.a11y.atspi.Document", "GetAttributes");
        continue;
      }
      // The child count is not known without the name: a leaf is asked too.
      ask(Asked::children, accessibleInterface, "GetChildren");
      if (readsStates(role)) ask(Asked::state, accessibleInterface, "GetState");
      continue;
    }
    // A leaf costs no request for its children, nor does a long list whose
    // children stand as an earlier read asked them: the same number, and no
    // structure event named it since. Nor, yet, does a nameless frame of
    // the application's own (Chromium keeps one for each of its pop-ups):
    // only the active one is read as a window, once its state says so.
    if (popup(e, f)) {
      deferred.push_back(i);
    } else if (f.childCount != 0 && !told[i] && listStands[i] == Stands::no && !childrenAsked[i]) {
      std::optional<PartMemo<std::vector<Reference>>::Entry> kept;
      if (keptLists && e.inWeb && mirrored(e) && f.childCount >= static_cast<int32_t>(limits.keptListFrom))
        kept = lists_.find(ObjectMirror::key(e.busName, e.path), now);
      if (kept && kept->heard && kept->childCount == f.childCount) {
        out[i]->refs = *kept->answer;
        out[i]->childrenKept = true;
        out[i]->toldApart = true;
      } else {
        ask(Asked::children, accessibleInterface, "GetChildren");
      }
    }
    if (readsStates(role) && !documentAsked[i]) ask(Asked::state, accessibleInterface, "GetState");
    if (readsText(*e.toolkit, role) && !f.node.text && !textLacking[i] && !textStands(i))
      ask(Asked::text, "org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1));
    if (isDocumentRole(role) && !documentAsked[i])
      ask(Asked::document, "org.a11y.atspi.Document", "GetAttributes");
    else if (role == "link")
      ask(Asked::link, "org.a11y.atspi.Hyperlink", "GetURI", g_variant_new("(i)", 0));
  }
  if (!calls.empty()) volley(asked, std::move(calls));

  asked.clear();
  calls.clear();
  for (const size_t i : deferred) {
    const Element& e = *elements[i];
    const Fetched& f = *out[i];
    if (f.failure != Failure::none || !f.node.active || f.childCount == 0) continue;
    asked.emplace_back(i, Asked::children);
    calls.push_back({e.busName, e.path, accessibleInterface, "GetChildren", nullptr});
    mark(*out[i], Asked::children);
  }
  if (!calls.empty()) volley(asked, std::move(calls));

  const std::chrono::duration<double> settle(limits.marksSettle);
  for (size_t i = 0; i < out.size(); ++i) {
    Fetched& f = *out[i];
    f.outline = outline;
    f.addressed = outline && address;
    f.readable = f.failure == Failure::none;
    if (!f.readable) continue;
    if (outline && !page(*elements[i], f)) f.childCount = static_cast<int32_t>(f.refs.size());
    f.listed = f.refs.size();
    f.translation = translate(f.node);
    const Element& e = *elements[i];
    if (incomplete[i] || !mirrored(e) || isDeckContainer(*e.toolkit, f.node)) continue;
    // An outline keeps only a role and attributes learnt: nothing it did
    // not ask (a text, a pop-up's frame nameless as far as it knows) may
    // stand for a read that does.
    if (outline) {
      if (remembered[i]) continue;
      auto kept = std::make_shared<MirroredObject>();
      kept->role = f.node.role;
      kept->attributes = f.node.attributes;
      mirror_.keep(ObjectMirror::key(e.busName, e.path), std::move(kept), now);
      continue;
    }
    KeptText text = keptText[i];
    if (textLacking[i]) text = KeptText::of(std::nullopt, f.childCount, heardFrom, now, text, settle);
    else if (textAsked[i]) text = KeptText::of(f.node.text, f.childCount, heardFrom, now, text, settle);
    std::optional<uint64_t> quietPopup = keptPopup[i];
    if (!popupStands[i])
      quietPopup = popup(e, f) && !f.node.active ? std::optional<uint64_t>(heardFrom) : std::nullopt;
    // One that stood is not kept again: its mark stays where its children
    // (and a window's state) were last asked.
    std::optional<MirroredObject::QuietList> quietList = keptList[i];
    if (listStands[i] == Stands::no)
      quietList = window(e, f) || page(e, f)
                      ? std::optional<MirroredObject::QuietList>({heardFrom, window(e, f) && f.node.active, f.refs})
                      : std::nullopt;
    if (remembered[i] && text == keptText[i] && quietPopup == keptPopup[i] && quietList == keptList[i]) continue;
    std::string key = ObjectMirror::key(e.busName, e.path);
    if (remembered[i]) {
      if (auto kept = mirror_.find(key, now)) {
        auto changed = std::make_shared<MirroredObject>(*kept);
        changed->text = text;
        changed->quietPopupFrom = quietPopup;
        changed->quietList = std::move(quietList);
        mirror_.keep(key, std::move(changed), now);
      }
      continue;
    }
    auto kept = std::make_shared<MirroredObject>();
    kept->role = f.node.role;
    kept->attributes = f.node.attributes;
    kept->text = text;
    kept->quietPopupFrom = quietPopup;
    kept->quietList = std::move(quietList);
    mirror_.keep(std::move(key), std::move(kept), now);
  }
  return out;
}

namespace {

// What a Collection.GetTree answer tells, by object path: the structure from
// the pre-order and each object's child count. An answer the counts do not
// bear out is no answer.
struct ToldSubtree {
  AtspiAccessibility::KnownSubtree objects;
  uint64_t fingerprint = 0;  // of all it told but attributes, in its order
};

// Walks a GetTree answer in pre-order, telling `each` every object with
// the path of the object that lists it (empty for the root); false when the
// answer is not one subtree of `rootPath` that its child counts bear out.
// The paths told are views into the answer.
template <class Each>
bool walkTold(sd_bus_message* reply, std::string_view rootPath, Each&& each) {
  struct Open {
    std::string_view path;
    int32_t left;
  };
  std::vector<Open> open;
  size_t n = 0;
  const bool read =
      ReplyReader::subtree(reply, limits.busSubtreeObjects, [&](const char* name, const char* path, PropertyViews&& p) {
        if (!p.childCount || *p.childCount < 0) return false;
        const std::string_view here = path;
        std::string_view parent;
        if (n++ == 0) {
          if (here != rootPath) return false;
        } else if (open.empty()) {
          return false;
        } else {
          parent = open.back().path;
          --open.back().left;
        }
        if (*p.childCount > 0) open.push_back({here, *p.childCount});
        while (!open.empty() && open.back().left == 0) open.pop_back();
        each(name, here, parent, std::move(p));
        return true;
      });
  return read && n > 0 && open.empty();
}

// What a part's fingerprint is made of: all an answer tells of an object
// but its attributes (an object keeps them, and the reads that do not ask
// for them take them from the first that did), in the answer's order.
void addTold(AnswerFingerprint& fingerprint, const char* name, std::string_view path, const PropertyViews& p) {
  fingerprint.add(name ? name : "");
  fingerprint.add(path);
  fingerprint.add(p.name.value_or(""));
  fingerprint.add(p.description.value_or(""));
  fingerprint.add(static_cast<int64_t>(p.childCount.value_or(0)));
}

std::optional<ToldSubtree> subtreeOf(sd_bus_message* reply, const std::string& busName, const std::string& rootPath,
                                     bool askedAttributes) {
  using Known = AtspiAccessibility::Known;
  AtspiAccessibility::KnownSubtree out;
  AnswerFingerprint fingerprint;
  const bool read =
      walkTold(reply, rootPath, [&](const char* name, std::string_view path, std::string_view parent, PropertyViews&& p) {
        addTold(fingerprint, name, path, p);
        Known k;
        if (p.name) k.name = *p.name;
        if (p.description) k.description = *p.description;
        k.attributes = std::move(p.attributes);
        k.childCount = *p.childCount;
        // An object without attributes is left out of the answer's.
        if (!k.attributes && askedAttributes) k.attributes.emplace();
        if (!parent.empty())
          out[std::string(parent)].children.push_back(ReplyReader::reference(name, path.data(), busName));
        Known& slot = out[std::string(path)];
        k.children = std::move(slot.children);
        slot = std::move(k);
      });
  if (!read) return std::nullopt;
  return ToldSubtree{std::move(out), fingerprint.value()};
}

// A floating copy of `made` (a value held elsewhere) that shares its bytes:
// the arguments of one of many calls that send the same.
GVariant* copyOf(GVariant* made) {
  GBytes* bytes = g_variant_get_data_as_bytes(made);
  GVariant* copy = g_variant_new_from_bytes(g_variant_get_type(made), bytes, TRUE);
  g_bytes_unref(bytes);
  return copy;
}

// Collection.GetTree's arguments (a match rule it does not apply, and the
// properties told of each object), made once and handed out as copies of
// their bytes: parsing their text for every call was a twentieth of a
// steady read's CPU with 20 windows. `attributes`: the objects' attributes
// too. Floating, as every call's arguments.
GVariant* treeArguments(bool attributes) {
  static GVariant* const made[2] = {
      g_variant_ref_sink(g_variant_new_parsed("((@ai [], 0, @a{ss} {}, 0, @ai [], 0, @as [], 0, false), "
                                              "['Name', 'Description', 'ChildCount'])")),
      g_variant_ref_sink(g_variant_new_parsed("((@ai [], 0, @a{ss} {}, 0, @ai [], 0, @as [], 0, false), "
                                              "['Name', 'Description', 'ChildCount', 'Attributes'])"))};
  return copyOf(made[attributes ? 1 : 0]);
}

// The fingerprint `subtreeOf` would give the answer, read without keeping
// anything of it: for a part whose kept answer may stand.
std::optional<uint64_t> fingerprintOf(sd_bus_message* reply, std::string_view rootPath) {
  AnswerFingerprint fingerprint;
  if (!walkTold(reply, rootPath, [&](const char* name, std::string_view path, std::string_view, PropertyViews&& p) {
        addTold(fingerprint, name, path, p);
      }))
    return std::nullopt;
  return fingerprint.value();
}

}  // namespace

void AtspiAccessibility::learnSubtrees(const std::vector<Part>& roots, int timeoutMs, KnownSubtree& known,
                                       std::unordered_map<std::string, ToldPart>& toldRoots,
                                       const std::vector<PartList>* lists, const StandsAsKept& standsAsKept) {
  std::vector<const Element*> asking;
  std::vector<PartList> askedList;
  std::vector<bool> attributesAsked;
  std::vector<Call> calls;
  const auto now = now_();
  for (size_t r = 0; r < roots.size(); ++r) {
    const auto& [root, children] = roots[r];
    {
      std::lock_guard g(lock_);
      if (auto it = subtreeCalls_.find(root->busName); it != subtreeCalls_.end() && !it->second) continue;
    }
    // Collection.GetTree, of at-spi2-core's bridge that Chromium and Firefox
    // answer through: a subtree in pre-order with the properties named, in
    // one call (roles are not among them; the match rule is not applied).
    // A part read before (all its children are known) is asked only what
    // may have changed in it: the attributes of the objects it still has
    // are kept.
    bool readBefore = mirrored(*root) && mirror_.find(ObjectMirror::key(root->busName, root->path), now) != nullptr;
    for (size_t i = 0; readBefore && children && i < children->size(); ++i) {
      const Reference& child = (*children)[i];
      readBefore = mirror_.find(ObjectMirror::key(child.busName.empty() ? root->busName : child.busName, child.path),
                                now) != nullptr;
    }
    asking.push_back(root);
    askedList.push_back(lists && lists->size() == roots.size() ? (*lists)[r] : PartList{});
    attributesAsked.push_back(!readBefore);
    calls.push_back({root->busName, root->path, "org.a11y.atspi.Collection", "GetTree",
                     treeArguments(!readBefore)});
  }
  // The parts new to the reads, told now, by their place in the volley.
  std::vector<std::optional<RolesAsked>> freshAt(asking.size());
  // Each answer is read as it comes, while the browser makes the next.
  const auto arrived = [&](size_t i, const Reply& reply) {
    if (reply.failure == Failure::unsupported) {
      std::lock_guard g(lock_);
      if (subtreeCalls_.size() > limits.busApplications) subtreeCalls_.clear();
      subtreeCalls_[asking[i]->busName] = false;
    }
    if (reply.failure != Failure::none) return;
    sd_bus_message* m = reply.message.get();
    // Most parts asked again tell what they told before: their answer is
    // held against the kept one before anything is made of it.
    if (standsAsKept && !attributesAsked[i]) {
      const auto fingerprint = fingerprintOf(m, asking[i]->path);
      if (!fingerprint || standsAsKept(*asking[i], *fingerprint) || sd_bus_message_rewind(m, 1) < 0) return;
    }
    auto told = subtreeOf(m, asking[i]->busName, asking[i]->path, attributesAsked[i]);
    if (!told) return;
    // The next read asks for this part first, if its size still fits.
    const Element& root = *asking[i];
    markPartSize(root, told->objects.size());
    toldRoots[root.path] = {told->objects.size(), told->fingerprint, attributesAsked[i]};
    if (attributesAsked[i]) {
      // A root not read by calls of its own is asked its role with the
      // rest, where the call lists it (at the list that lists it).
      RolesAsked& r = freshAt[i].emplace();
      r.root = &root;
      r.objects.reserve(told->objects.size());
      for (const auto& [path, k] : told->objects)
        if (path != root.path || !root.prefetched) r.objects.push_back(path);
    }
    known.merge(told->objects);
  };
  send(std::move(calls), timeoutMs, arrived);
  std::vector<RolesAsked> fresh;
  std::vector<PartList> freshList;
  for (size_t i = 0; i < freshAt.size(); ++i)
    if (freshAt[i]) {
      fresh.push_back(std::move(*freshAt[i]));
      freshList.push_back(askedList[i]);
    }
  // The roles of new parts' objects are asked by membership where that
  // costs the browser less than a call each: once at the list, when every
  // part it lists is new (a page read for the first time), else at each
  // part large enough.
  std::unordered_map<const Element*, std::vector<size_t>> byList;
  for (size_t k = 0; k < fresh.size(); ++k)
    if (freshList[k].element) byList[freshList[k].element].push_back(k);
  std::vector<RolesAsked> rolesAsked;
  std::vector<bool> asked(fresh.size(), false);
  // The fewest objects of a part asked on its own.
  std::vector<size_t> fewest(fresh.size(), limits.roleMatchesFrom);
  for (const auto& [list, members] : byList) {
    if (members.size() < 2 || members.size() != freshList[members.front()].listed) continue;
    size_t objects = 0;
    for (size_t k : members) objects += fresh[k].objects.size();
    if (objects > limits.roleMatchesListMost) {
      // Too long to be asked at once: part by part, small parts too (they
      // would cost a call an object, and a first read of such a list has
      // thousands of them).
      for (size_t k : members) fewest[k] = RoleMembership::bits;
      continue;
    }
    RolesAsked& r = rolesAsked.emplace_back();
    r.root = list;
    r.oneAtATime = objects > limits.roleMatchesMost;
    r.objects.reserve(objects);
    r.partOf.reserve(objects + members.size());
    for (size_t k : members) {
      const std::string& root = fresh[k].root->path;
      r.partOf.emplace(root, root);
      for (const std::string& path : fresh[k].objects) {
        r.objects.push_back(path);
        r.partOf.emplace(path, root);
      }
      if (fresh[k].objects.size() >= limits.roleMatchesFrom && fresh[k].objects.size() <= limits.roleMatchesMost)
        r.parts.push_back(std::move(fresh[k]));
      asked[k] = true;
    }
  }
  for (size_t k = 0; k < fresh.size(); ++k)
    if (!asked[k] && fresh[k].objects.size() >= fewest[k] && fresh[k].objects.size() <= limits.roleMatchesMost)
      rolesAsked.push_back(std::move(fresh[k]));
  learnRoles(rolesAsked, timeoutMs, known);
}

void AtspiAccessibility::markPartSize(const Element& root, size_t objects) {
  if (!mirrored(root)) return;
  const auto now = now_();
  const std::string key = ObjectMirror::key(root.busName, root.path);
  if (auto kept = mirror_.find(key, now); kept && kept->partSize != objects) {
    auto marked = std::make_shared<MirroredObject>(*kept);
    marked->partSize = objects;
    mirror_.keep(key, std::move(marked), now);
  }
}

void AtspiAccessibility::learnRoles(const std::vector<RolesAsked>& parts, int timeoutMs, KnownSubtree& known) {
  if (parts.empty()) return;
  std::vector<const RolesAsked*> plain, first;  // parts asked on their own; what is asked first
  for (const RolesAsked& p : parts) (p.oneAtATime || !p.parts.empty() ? first : plain).push_back(&p);
  const size_t sample = limits.roleSampleParts;
  if (plain.size() < 2 * sample) {
    first.insert(first.end(), plain.begin(), plain.end());
    learnRolesBy(first, RoleMembership::codes(), timeoutMs, known);
    return;
  }
  // Many parts asked one by one (a long page read for the first time): a
  // sample spread over them is asked by the code for any page, and the rest
  // by the code that fits the roles the sample had. A chat is made of a few
  // roles: their codes take fewer bits, and so each part fewer calls.
  std::vector<const RolesAsked*> rest;
  for (size_t i = 0, k = 0; i < plain.size(); ++i)
    if (k < sample && i == k * plain.size() / sample) {
      first.push_back(plain[i]);
      ++k;
    } else {
      rest.push_back(plain[i]);
    }
  std::map<uint32_t, size_t> counts;
  learnRolesBy(first, RoleMembership::codes(), timeoutMs, known, &counts);
  learnRolesBy(rest, RoleMembership::fittedTo(counts, sample), timeoutMs, known);
}

void AtspiAccessibility::learnRolesBy(const std::vector<const RolesAsked*>& parts, const RoleMembership::Codes& code,
                                      int timeoutMs, KnownSubtree& known, std::map<uint32_t, size_t>* counts) {
  if (parts.empty()) return;
  const unsigned bits = code.bits;
  const auto chunk = static_cast<int32_t>(limits.roleMatchesChunk);
  std::vector<std::vector<int32_t>> words;
  for (unsigned bit = 0; bit < bits; ++bit) words.push_back(RoleMembership::rolesWithBit(bit, code));
  const auto roles = [&](unsigned bit) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, words[bit].data(), words[bit].size(), sizeof(int32_t));
  };
  // Below the children too, in the order of the tree, at most a chunk. Every
  // part is sent the same arguments for a bit, made once here: made for each
  // call, a first read's 13,000 held 19 MB at once.
  std::array<Variant, RoleMembership::bits> matching;
  for (unsigned bit = 0; bit < bits; ++bit)
    matching[bit].reset(g_variant_ref_sink(g_variant_new_parsed(
        "((@ai [], 1, @a{ss} {}, 1, %@ai, 2, @as [], 1, false), @u 1, %i, true)", roles(bit), chunk)));
  const auto call = [&](const RolesAsked& p, unsigned bit) {
    return Call{p.root->busName, p.root->path, "org.a11y.atspi.Collection", "GetMatches",
                copyOf(matching[bit].get())};
  };
  // On from the part `from` of a list: the objects below it and those of
  // the parts after it, in the order of the tree, at most a chunk (the part
  // itself is not listed: the call before, which reached into it, did).
  const auto onFromCall = [&](const RolesAsked& p, unsigned bit, const std::string& from) {
    return Call{p.root->busName, p.root->path, "org.a11y.atspi.Collection", "GetMatchesFrom",
                g_variant_new_parsed("(%o, (@ai [], 1, @a{ss} {}, 1, %@ai, 2, @as [], 1, false), @u 1, %u, %i, true)",
                                     from.c_str(), roles(bit), uint32_t(ATSPI_Collection_TREE_RESTRICT_SIBLING),
                                     chunk)};
  };
  // Each part's lists, by bit. A reply is read into its list as soon as it
  // comes: a reply held holds its connection, and the next call would open
  // another (each a connection the browser sets up and keeps state for).
  std::vector<std::optional<std::vector<Reference>>> listed(parts.size() * bits);
  const auto read = [&](size_t i, const Reply& r) {
    return r.failure == Failure::none && r.message ? ReplyReader::references(r.message.get(), parts[i]->root->busName)
                                                   : std::nullopt;
  };
  // A list cut at a chunk goes on from the part its last object is in, one
  // call at a time; a part's list cut so, or one that makes no headway, is
  // no list.
  const auto goOn = [&](size_t i, unsigned bit, size_t answered) {
    auto& l = listed[i * bits + bit];
    const std::string* from = nullptr;
    while (l) {
      const std::string* onFrom = nullptr;
      const auto goes = RoleMembership::next(*l, answered, limits.roleMatchesChunk, parts[i]->partOf, from, onFrom);
      if (goes == RoleMembership::Goes::done) break;
      if (goes == RoleMembership::Goes::failed) {
        l.reset();
        break;
      }
      from = onFrom;
      auto one = send({onFromCall(*parts[i], bit, *from)}, timeoutMs);
      auto more = one.size() == 1 ? read(i, one[0]) : std::nullopt;
      if (!more || l->size() + more->size() >= limits.busListItems) {
        l.reset();
        break;
      }
      answered = more->size();
      std::move(more->begin(), more->end(), std::back_inserter(*l));
    }
  };
  std::vector<Call> calls;
  std::vector<size_t> at;  // where each call's list goes
  for (size_t i = 0; i < parts.size(); ++i)
    for (unsigned bit = 0; !parts[i]->oneAtATime && bit < bits; ++bit) {
      calls.push_back(call(*parts[i], bit));
      at.push_back(i * bits + bit);
    }
  if (!calls.empty()) {
    auto together = send(std::move(calls), timeoutMs);
    if (together.size() != at.size()) return;
    std::vector<size_t> sizes(at.size());
    for (size_t k = 0; k < at.size(); ++k) {
      listed[at[k]] = read(at[k] / bits, together[k]);
      sizes[k] = listed[at[k]] ? listed[at[k]]->size() : 0;
    }
    together.clear();
    for (size_t k = 0; k < at.size(); ++k) goOn(at[k] / bits, at[k] % bits, sizes[k]);
  }
  // A long list's calls each may hold the browser for a good part of a
  // timeout: sent together, the last would wait out its own behind the
  // others. The first list that fails ends the list's calls.
  for (size_t i = 0; i < parts.size(); ++i)
    for (unsigned bit = 0; parts[i]->oneAtATime && bit < bits; ++bit) {
      auto one = send({call(*parts[i], bit)}, timeoutMs);
      if (one.size() != 1) return;
      auto& l = listed[i * bits + bit];
      l = read(i, one[0]);
      one.clear();
      goOn(i, bit, l ? l->size() : 0);
      if (!l) break;
    }
  std::vector<const RolesAsked*> again;  // lists that failed, asked part by part
  for (size_t i = 0; i < parts.size(); ++i) {
    std::vector<std::optional<std::vector<Reference>>> lists(
        std::make_move_iterator(listed.begin() + static_cast<ptrdiff_t>(i * bits)),
        std::make_move_iterator(listed.begin() + static_cast<ptrdiff_t>((i + 1) * bits)));
    if (!parts[i]->parts.empty() && std::any_of(lists.begin(), lists.end(), [](const auto& l) { return !l; })) {
      again.push_back(parts[i]);
      continue;
    }
    const auto told = RoleMembership::roles(parts[i]->objects, lists, code);
    for (const auto& [path, role] : told)
      if (auto k = known.find(path); k != known.end()) k->second.role = role;
    // What a part asked on its own had, its root left out (never listed
    // below itself): the sample a page's code is fitted to.
    if (counts && !parts[i]->oneAtATime && parts[i]->parts.empty())
      for (const std::string& path : parts[i]->objects)
        if (path != parts[i]->root->path) {
          const auto it = told.find(path);
          ++(*counts)[it == told.end() ? 0 : it->second];
        }
  }
  for (const RolesAsked* list : again) learnRoles(list->parts, timeoutMs, known);
}

namespace {

// Whether `c`, listed in a page, may be the root of a part a read asks for
// whole (or keeps whole): deep enough, of an application whose objects keep
// their paths, and not inside a part already told.
bool partRoot(const AtspiAccessibility::Element& c, const AtspiAccessibility::KnownSubtree& known) {
  return c.inWeb && c.pageDepth >= limits.subtreeDepth && mirrored(c) && !known.contains(c.path);
}

// Whether every object of a part was read and every list below it made: only
// then can the answer stand for the part in a later read. `members` gets the
// keys of its objects; `treeOnly`, whether a subtree call told all that was
// asked of them (the root's own name, child count and children may have been
// asked apart).
// `admits`: whether an object may be in such a part at all.
bool wholeAnswer(const AtspiAccessibility::Element& rootElement, const AtspiAccessibility::Fetched& root,
                 std::vector<std::string>& members,
                 const std::function<bool(const AtspiAccessibility::Fetched&)>& admits, bool& treeOnly) {
  treeOnly = true;
  using Element = AtspiAccessibility::Element;
  members.push_back(ObjectMirror::key(rootElement.busName, rootElement.path));
  std::vector<const AtspiAccessibility::Fetched*> open{&root};
  while (!open.empty()) {
    const auto* f = open.back();
    open.pop_back();
    if (!f->readable || f->failure != Failure::none || f->translation.busy || !admits(*f)) return false;
    treeOnly = treeOnly && !f->beyondTree && (f == &root || !f->toldApart);
    if (f->refs.empty() || f->hidden) continue;
    if (!f->made) return false;
    for (const AXElement& child : *f->made) {
      const auto* e = static_cast<const Element*>(child.get());
      if (e->kind == Element::Kind::run) continue;
      if (!e->prefetched) return false;
      members.push_back(ObjectMirror::key(e->busName, e->path));
      open.push_back(e->prefetched.get());
    }
  }
  return true;
}

// Whether two whole answers of a part make the same elements: the same
// translations, the same lists of the same objects and text runs. What a
// walk made of one stands for the other.
bool sameAnswer(const AtspiAccessibility::Fetched& a, const AtspiAccessibility::Fetched& b) {
  using Element = AtspiAccessibility::Element;
  std::vector<std::pair<const AtspiAccessibility::Fetched*, const AtspiAccessibility::Fetched*>> open{{&a, &b}};
  while (!open.empty()) {
    const auto [x, y] = open.back();
    open.pop_back();
    if (x == y) continue;
    if (x->failure != y->failure || x->readable != y->readable || x->hidden != y->hidden ||
        x->childCount != y->childCount || x->refs.size() != y->refs.size() || !(x->translation == y->translation) ||
        x->made.has_value() != y->made.has_value())
      return false;
    if (!x->made) continue;
    if (x->made->size() != y->made->size()) return false;
    for (size_t i = 0; i < x->made->size(); ++i) {
      const auto* ex = static_cast<const Element*>((*x->made)[i].get());
      const auto* ey = static_cast<const Element*>((*y->made)[i].get());
      if (ex->kind != ey->kind || ex->inWeb != ey->inWeb || ex->run != ey->run || ex->made != ey->made) return false;
      if (ex->kind == Element::Kind::run) continue;
      if (!ex->prefetched || !ey->prefetched) return false;
      open.push_back({ex->prefetched.get(), ey->prefetched.get()});
    }
  }
  return true;
}

// Whether the root of a part says what the part's subtree call told of it:
// one read by calls of its own (by the read that found the part) only if it
// said the same name, description, child count and children.
bool saidAsTold(const AtspiAccessibility::Fetched& f, const AtspiAccessibility::KnownSubtree& known,
                const std::string& path) {
  if (!f.toldApart) return true;
  const auto k = known.find(path);
  return k != known.end() && !k->second.taken && k->second.name == f.node.name &&
         k->second.description == f.node.description && k->second.childCount == f.childCount &&
         k->second.children == f.refs;
}

// Whether a window's control may be in a part of its controls that is kept:
// not a page (its children are read when the library asks for them).
bool keptControl(const AtspiAccessibility::Fetched& f) { return !f.translation.isDocument && !f.node.inWeb; }

// The same, in a window not judged readable as it is now: nothing that
// shows what a page says or where it is either (a tab's title, the address
// field, a label that may repeat the window's title), since a private
// window's are not kept past the read that needed them.
bool keptBlindControl(const AtspiAccessibility::Fetched& f) {
  static const std::unordered_set<std::string> told{
      "page tab", "page tab list", "entry", "password text", "text",   "combo box",    "editbar",
      "autocomplete", "static", "label", "document web", "document frame", "terminal"};
  return keptControl(f) && !told.contains(f.node.role);
}

// The key of a window's controls part: its root, in the window titled as
// when it was read, so that a new title (another tab, another page) has the
// controls read again.
std::string controlsKey(const AtspiAccessibility::Element& root, const std::string& windowStamp) {
  return ObjectMirror::key(root.busName, root.path) + '\n' + windowStamp;
}

// Where an outline of what `key` names is kept: apart, since it stands for
// no read that asks more.
std::string outlineKey(const std::string& key) { return key + "\noutline"; }

// An object as an answer told it, without the children read below it.
std::shared_ptr<AtspiAccessibility::Fetched> alone(const AtspiAccessibility::Fetched& f) {
  auto out = std::make_shared<AtspiAccessibility::Fetched>(f);
  out->children.reset();
  out->made.reset();
  return out;
}

// The key of one control kept alone, without what is below it: a control on
// the way to a page, which is never kept.
std::string aloneKey(const AtspiAccessibility::Element& control, const std::string& windowStamp) {
  return controlsKey(control, windowStamp) + "\nalone";
}

// Whether `e` is of the top of a page, above where its parts begin (its
// landmarks and panels): kept alone, each standing while nothing says it
// changed. Another page loaded is other objects, so no window stamp.
bool pageTop(const AtspiAccessibility::Element& e) {
  return e.inWeb && e.pageDepth >= 1 && e.pageDepth < limits.subtreeDepth && mirrored(e);
}

std::string pageTopKey(const AtspiAccessibility::Element& e) {
  return ObjectMirror::key(e.busName, e.path) + "\ntop";
}

}  // namespace

void AtspiAccessibility::keepControls(const std::vector<std::shared_ptr<const AtspiObject>>& list,
                                      const std::unordered_map<const AtspiObject*, std::shared_ptr<Element>>& elementOf,
                                      const std::string& windowStamp,
                                      const std::optional<std::unordered_set<std::string>>& heard, bool admitted,
                                      bool outline) {
  // Only while every structure event is heard: nothing else would say that
  // a kept control gained or lost a child.
  if (!heard) return;
  // An outline shows nothing of what a page says: all of it may be kept.
  const auto admits = admitted || outline ? keptControl : keptBlindControl;
  // Hidden children too: they are in no list, but each is asked every read
  // until it is kept.
  std::vector<const std::vector<std::shared_ptr<const AtspiObject>>*> open{&list};
  while (!open.empty()) {
    const auto* children = open.back();
    open.pop_back();
    for (const auto& child : *children) {
      const auto it = elementOf.find(child.get());
      if (it == elementOf.end()) continue;
      Element& e = *it->second;
      if (e.inWeb || e.sealed != 0 || !e.prefetched || !mirrored(e)) continue;
      // Kept now, it stands as kept for this read's walk too.
      const std::string whole = controlsKey(e, windowStamp);
      if (keepWhole(whole, outline, e, e.prefetched, std::nullopt, heard, admits, &e.sealed))
        continue;
      // Not whole (a page below it): the control alone, so that the way
      // down to the page costs no calls while nothing says it changed.
      // Not the one that holds a page: a browser puts another page in its
      // place (a page loaded) without a structure event, and the page the
      // window names is no proof of what it holds (Firefox named the page
      // it had shown for seconds after another was loaded in its place).
      const Fetched& f = *e.prefetched;
      const std::string member = ObjectMirror::key(e.busName, e.path);
      const bool holdsPage = f.children && std::any_of(f.children->begin(), f.children->end(), [&](const auto& child) {
                               return static_cast<const Fetched&>(*child).translation.isDocument;
                             });
      if (holdsPage && !outline) markHoldsPage(member);
      // One that stood as kept is not kept again: that would put off its
      // coming due for ever.
      if (!e.standing && f.readable && f.failure == Failure::none && !f.hidden && f.children && admits(f) &&
          !heard->contains(member) && !holdsPage) {
        const std::string key = aloneKey(e, windowStamp);
        parts_.keep(outline ? outlineKey(key) : key, alone(f), f.childCount, 1, now_(),
                    {outline ? outlineKey(member) : member}, true, sameAnswer);
      }
      if (f.children) open.push_back(&*f.children);
    }
  }
}

void AtspiAccessibility::markHoldsPage(const std::string& key) {
  const auto now = now_();
  const auto kept = mirror_.find(key, now);
  if (!kept || kept->holdsPage) return;
  auto marked = std::make_shared<MirroredObject>(*kept);
  marked->holdsPage = true;
  mirror_.keep(key, std::move(marked), now);
}

bool AtspiAccessibility::keepWhole(const std::string& key, bool outline, const Element& root,
                                   const std::shared_ptr<const Fetched>& answer, std::optional<size_t> objects,
                                   const std::optional<std::unordered_set<std::string>>& heard,
                                   const std::function<bool(const Fetched&)>& admits, uint64_t* serial,
                                   uint64_t told) {
  std::vector<std::string> members;
  bool treeOnly = false;
  if (!wholeAnswer(root, *answer, members, admits, treeOnly)) return false;
  // Changed in structure while it was asked: the answer may be from before.
  if (heard && std::any_of(members.begin(), members.end(), [&](const auto& m) { return heard->contains(m); }))
    return true;
  const size_t size = objects.value_or(members.size());
  // An outline and a whole answer of the same objects are kept side by side:
  // each holds its objects under names of its own, or keeping one would
  // forget the other, and the walk would find every fixed subtree below a
  // new number and copy the whole window again.
  if (outline)
    for (auto& member : members) member = outlineKey(member);
  const uint64_t kept =
      parts_.keep(outline ? outlineKey(key) : key, answer, answer->childCount, size, now_(), std::move(members),
                  heard.has_value(), sameAnswer, treeOnly ? told : 0);
  if (serial) *serial = kept;
  return true;
}

uint64_t AtspiAccessibility::keepPart(const Element& root, const std::shared_ptr<const Fetched>& answer,
                                      const ToldPart& told, const std::optional<std::unordered_set<std::string>>& heard) {
  uint64_t serial = 0;
  if (mirrored(root))
    keepWhole(ObjectMirror::key(root.busName, root.path), false, root, answer, told.objects, heard,
              [](const Fetched&) { return true; }, &serial, told.fingerprint);
  return serial;
}

void AtspiAccessibility::takeStructureEvents() {
  std::lock_guard g(heardLock_);
  auto heard = structure_.since(heardUpTo_);
  if (heard.whole) {
    parts_.changed(heard.keys);
    // And the outlines kept of them.
    std::vector<std::string> outlines;
    outlines.reserve(heard.keys.size());
    for (const auto& key : heard.keys) outlines.push_back(outlineKey(key));
    parts_.changed(outlines);
    lists_.changed(heard.keys);
  } else {
    parts_.unheard();
    lists_.unheard();
  }
  heardUpTo_ = heard.upTo;
}

std::vector<std::optional<PartMemo<AtspiAccessibility::Fetched>::Entry>> AtspiAccessibility::keptParts(
    const std::vector<const Element*>& parents, const std::vector<std::shared_ptr<Element>>& made,
    const std::vector<size_t>& madeFor, const KnownSubtree& known) {
  std::vector<std::optional<PartMemo<Fetched>::Entry>> out(made.size());
  takeStructureEvents();
  const auto now = now_();
  std::vector<std::optional<PartMemo<Fetched>::Entry>> kept(made.size());
  std::vector<size_t> newest(parents.size(), SIZE_MAX);  // of each list: its last part, where turns are added
  for (size_t i = 0; i < made.size(); ++i) {
    const Element& c = *made[i];
    if (!partRoot(c, known)) continue;
    newest[madeFor[i]] = i;
    kept[i] = parts_.find(ObjectMirror::key(c.busName, c.path), now);
  }
  // One volley of text-free questions: which children of each list are on
  // screen, and, unless structure events would have told, how many children
  // each kept part's root has now. Which are on screen: when the list
  // showed one run of children at the last read, the showing state of
  // those and of their two neighbours (`ShownRuns`); otherwise, or when
  // those say the view moved, the list is asked (Collection.GetMatches on
  // the showing state, not below the children). A list in a window behind
  // another is not asked what it shows: nobody is typing into it, so its
  // parts on screen are confirmed in rotation, as those off screen are;
  // only its newest part, where an answer streams, is asked every read.
  std::vector<size_t> first(parents.size(), SIZE_MAX), end(parents.size(), 0);  // of each list's children in `made`
  for (size_t i = 0; i < made.size(); ++i) {
    first[madeFor[i]] = std::min(first[madeFor[i]], i);
    end[madeFor[i]] = i + 1;
  }
  const auto childPaths = [&](size_t k) {
    std::vector<std::string_view> paths;
    paths.reserve(end[k] - first[k]);
    for (size_t i = first[k]; i < end[k]; ++i) paths.emplace_back(made[i]->path);
    return paths;
  };
  const auto listKey = [&](size_t k) { return ObjectMirror::key(parents[k]->busName, parents[k]->path); };
  const auto askList = [&](std::vector<Call>& calls, size_t k) {
    calls.push_back({parents[k]->busName, parents[k]->path, "org.a11y.atspi.Collection", "GetMatches",
                     g_variant_new_parsed("((@ai [%i, 0], 1, @a{ss} {}, 1, @ai [], 1, @as [], 1, false), "
                                          "@u 1, 0, false)",
                                          static_cast<gint32>(1u << ATSPI_STATE_SHOWING))});
  };
  struct RunAsked {
    size_t call = SIZE_MAX;  // the first of its children's states
    ShownRuns::Place place;
  };
  std::vector<Call> calls;
  std::vector<size_t> shownAsked(parents.size(), SIZE_MAX);
  std::vector<std::optional<RunAsked>> runAsked(parents.size());
  std::vector<size_t> countAsked(made.size(), SIZE_MAX);
  for (size_t i = 0; i < made.size(); ++i) {
    if (!kept[i] || newest[madeFor[i]] == i) continue;
    const size_t k = madeFor[i];
    if (!parents[k]->behind && shownAsked[k] == SIZE_MAX && !runAsked[k]) {
      if (auto place = shownRuns_.find(listKey(k), childPaths(k))) {
        runAsked[k] = RunAsked{calls.size(), *place};
        for (size_t j = first[k] + place->from(); j <= first[k] + place->to(end[k] - first[k]); ++j)
          calls.push_back({made[j]->busName, made[j]->path, accessibleInterface, "GetState", nullptr});
      } else {
        shownAsked[k] = calls.size();
        askList(calls, k);
      }
    }
    if (kept[i]->heard) continue;
    countAsked[i] = calls.size();
    calls.push_back({made[i]->busName, made[i]->path, "org.freedesktop.DBus.Properties", "Get",
                     g_variant_new("(ss)", accessibleInterface, "ChildCount")});
  }
  const int timeoutMs = parents.front()->timeoutMs->load();
  auto replies = calls.empty() ? std::vector<Reply>() : send(std::move(calls), timeoutMs);
  // A question not answered leaves the part to be asked whole.
  std::vector<std::optional<std::unordered_set<std::string>>> shown(parents.size());
  std::vector<Call> again;  // the lists whose view moved
  std::vector<size_t> againFor;
  for (size_t k = 0; k < parents.size(); ++k) {
    if (!runAsked[k]) continue;
    const RunAsked& asked = *runAsked[k];
    const size_t count = end[k] - first[k];
    std::vector<std::optional<bool>> showing;
    for (size_t j = 0; j <= asked.place.to(count) - asked.place.from(); ++j) {
      const Reply& r = replies[asked.call + j];
      std::optional<std::vector<uint32_t>> words;
      if (r.failure == Failure::none) words = ReplyReader::words(r.message.get());
      if (!words) {
        showing.emplace_back();
        continue;
      }
      showing.emplace_back(hasState(*words, ATSPI_STATE_SHOWING));
    }
    if (ShownRuns::stillShown(asked.place, count, showing)) {
      auto& paths = shown[k].emplace();
      for (size_t j = asked.place.first; j <= asked.place.last; ++j) paths.insert(made[first[k] + j]->path);
    } else {
      againFor.push_back(k);
      askList(again, k);
    }
  }
  std::vector<Reply> askedAgain;
  if (!again.empty()) askedAgain = send(std::move(again), timeoutMs);
  const auto listShown = [&](size_t k, const Reply& r) {
    if (r.failure != Failure::none) return;
    if (auto refs = ReplyReader::references(r.message.get(), parents[k]->busName)) {
      auto& paths = shown[k].emplace();
      for (auto& ref : *refs) paths.insert(std::move(ref.path));
      shownRuns_.told(listKey(k), childPaths(k), paths);
    }
  };
  for (size_t k = 0; k < parents.size(); ++k)
    if (shownAsked[k] != SIZE_MAX) listShown(k, replies[shownAsked[k]]);
  for (size_t n = 0; n < againFor.size(); ++n) listShown(againFor[n], askedAgain[n]);
  for (size_t i = 0; i < made.size(); ++i) {
    const size_t k = madeFor[i];
    if (!kept[i] || newest[k] == i) continue;
    if (!parents[k]->behind && (!shown[k] || shown[k]->contains(made[i]->path))) continue;
    if (!kept[i]->heard) {
      const Reply& r = replies[countAsked[i]];
      if (r.failure != Failure::none || ReplyReader::boxedInteger(r.message.get()) != kept[i]->childCount) continue;
    }
    out[i] = std::move(kept[i]);
  }
  return out;
}

std::shared_ptr<const AtspiAccessibility::Fetched> AtspiAccessibility::fetched(const Element& e, bool outline,
                                                                                 bool address) {
  if (e.prefetched && (!e.prefetched->outline || (outline && (!address || e.prefetched->addressed))))
    return e.prefetched;
  if (!outline)
    if (auto page = addresslessPage(e)) return page;
  return fetch({&e}, e.timeoutMs->load(), nullptr, false, outline, address)[0];
}

std::shared_ptr<const AtspiAccessibility::Fetched> AtspiAccessibility::addresslessPage(const Element& e) {
  // A window whose page tells no address is searched for one, down from the
  // window, and the search meets that page again an instant after it was
  // read: it is taken as read, and so is its list (four calls a window,
  // seven such windows of twenty in a Chromium that built no tree for their
  // pages). Only without an address: one that tells one is not searched
  // past, and the look at a window's page after its walk (`shownIn`)
  // always asks anew.
  if (e.kind != Element::Kind::object || e.inWeb || !e.shownIn.empty()) return nullptr;
  const auto now = now_();
  std::lock_guard g(lock_);
  for (const auto& [window, read] : pageRead_)
    if (read.path == e.path && read.busName == e.busName && read.stands(now) &&
        read.answer->translation.isDocument && !read.answer->translation.url)
      return read.answer;
  return nullptr;
}

std::vector<AXElement> AtspiAccessibility::children(const Element& parent, const Fetched& f, size_t longest,
                                                    size_t ahead, bool outline) {
  if (f.made) return {f.made->begin(), f.made->begin() + static_cast<ptrdiff_t>(std::min(longest, f.made->size()))};
  // The subtree below `parent`, level by level: every object of a level is
  // read in one volley, so a walk of N elements costs about as many volleys
  // as the tree has levels. At most `ahead` objects are read below the
  // children; web content is not read ahead of a request for it, so that
  // looking at a window's controls never reads its page. The children of an
  // inline element are read with it whatever the budget, as far as the
  // parent's list needs them: its text stands in that list.
  // Everything below is made here and shared only once it is complete.
  struct Open {
    const Element* element;
    const Fetched* fetched;
    size_t count;  // of its children, read
    std::vector<std::shared_ptr<const AtspiObject>>* into;
    bool forced;  // read whatever the budget: the top, and the inline elements its list needs
    int depth;    // of inline elements below the top
    PartList list{};  // the element that lists it
  };
  struct Read {
    Fetched* ahead;  // null for the top
    const Element* element;
    const Fetched* fetched;
    std::vector<std::shared_ptr<const AtspiObject>>* children;
  };
  // Its children are web content.
  const auto web = [](const Element& e, const Fetched& data) { return e.inWeb || data.translation.isDocument; };
  if (outline && web(parent, f)) {
    // Nothing of a page is read in outline: its elements are made unread.
    std::vector<AXElement> out;
    for (size_t i = 0; i < std::min(longest, f.refs.size()); ++i) out.push_back(childOf(parent, f, f.refs[i]));
    return out;
  }
  std::vector<std::shared_ptr<const AtspiObject>> topChildren;
  std::unordered_map<const AtspiObject*, std::shared_ptr<Element>> elementOf;
  std::vector<Read> read{{nullptr, &parent, &f, &topChildren}};
  std::vector<Open> level{{&parent, &f, std::min(longest, f.refs.size()), &topChildren, true, 0}};
  size_t budget = ahead;
  // A page's parts are asked for whole, one call each: each object in them
  // then costs only its role, not four calls. Only when read ahead, and
  // only parts deep and narrow enough that one call holds the browser no
  // longer than the part is large.
  KnownSubtree known;
  std::unordered_map<std::string, ToldPart> toldRoots;  // the parts asked whole, by their root's path
  // Roots asked whole before they were read (answered or not): not asked again.
  std::unordered_set<std::string> firstWhole;
  std::vector<std::pair<std::string, std::shared_ptr<const Fetched>>> listsAsked;  // by key
  // Structure events heard from here on may be of what is asked below.
  std::optional<uint64_t> from;
  if (ahead > 0) {
    structure_.listen();
    from = structure_.mark();
  }
  // A window's controls are read whole once and stand, part by part (those
  // on the way down to its pages one by one), until a structure event
  // touches them, the window's title or the page it shows changes, or they
  // come due; the control that holds a page is read every time.
  std::optional<std::string> windowStamp;
  if (ahead > 0 && f.translation.isWindow && mirrored(parent))
    windowStamp = stampOf(parent, f);
  // The page the window says it shows, as just read to judge it: it stands
  // for itself when the walk meets it (what is below it is read as ever).
  std::optional<PageRead> pageRead;
  if (windowStamp && !outline) {
    const auto now = now_();
    std::lock_guard g(lock_);
    if (auto it = pageRead_.find(ObjectMirror::key(parent.busName, parent.path)); it != pageRead_.end()) {
      if (it->second.stands(now)) pageRead = std::move(it->second);
      pageRead_.erase(it);
    }
  }
  while (!level.empty()) {
    if (ahead > 0 && !outline) {
      std::vector<Part> parts;
      std::vector<PartList> lists;
      for (const Open& open : level) {
        const Element& e = *open.element;
        if (e.inWeb && e.pageDepth >= limits.subtreeDepth && open.count > 0 &&
            open.fetched->refs.size() <= limits.subtreeFanOut && !known.contains(e.path) &&
            !firstWhole.contains(e.path)) {
          parts.push_back({&e, &open.fetched->refs});
          lists.push_back(open.list);
        }
      }
      if (!parts.empty()) learnSubtrees(parts, parent.timeoutMs->load(), known, toldRoots, &lists);
    }
    std::vector<std::shared_ptr<Element>> made;
    std::vector<size_t> madeFor;  // the index in `level` of each made child
    for (size_t k = 0; k < level.size(); ++k) {
      const Open& open = level[k];
      const Element& e = *open.element;
      for (size_t i = 0; i < open.count; ++i) {
        made.push_back(childOf(e, *open.fetched, open.fetched->refs[i]));
        madeFor.push_back(k);
      }
    }
    // Children that were a page part's root when last read are asked for
    // whole before anything else of them: the answer tells their own name,
    // child count and children as well, so each costs that one call, not
    // three. Only as far as the sizes their parts had fit in what is left
    // of the budget.
    // A part nobody can be changing stands as its last whole answer: none
    // of it is asked.
    std::vector<std::optional<PartMemo<Fetched>::Entry>> reused(made.size());
    std::vector<std::shared_ptr<Fetched>> standing(made.size());
    if (ahead > 0) {
      std::vector<const Element*> parents;
      parents.reserve(level.size());
      for (const Open& open : level) parents.push_back(open.element);
      if (!outline) reused = keptParts(parents, made, madeFor, known);
      if (windowStamp) {
        const auto now = now_();
        // An outline takes what either read kept; a read that asks all,
        // only what such a read kept.
        const auto find = [&](const std::string& key) {
          auto kept = parts_.find(key, now);
          if ((!kept || !kept->heard) && outline) kept = parts_.find(outlineKey(key), now);
          return kept && kept->heard ? kept : std::nullopt;
        };
        for (size_t i = 0; i < made.size(); ++i) {
          const auto& c = made[i];
          if (reused[i] || c->inWeb || !mirrored(*c)) continue;
          if (auto kept = find(controlsKey(*c, *windowStamp))) {
            reused[i] = std::move(kept);
          } else if (auto one = find(aloneKey(*c, *windowStamp))) {
            // Stands as answered before; what is below it is read as ever.
            standing[i] = alone(*one->answer);
            c->standing = true;
          }
        }
      }
      if (pageRead)
        for (size_t i = 0; i < made.size(); ++i)
          if (!reused[i] && !standing[i] && made[i]->path == pageRead->path && !made[i]->inWeb) {
            standing[i] = alone(*pageRead->answer);
            pageRead.reset();
            break;
          }
      // So are the children of a long list never read before (a page read
      // for the first time, or turns added to it): one call each, where
      // reading each by calls of its own first cost four more. Their roles
      // are asked at the list, with what is below them.
      std::vector<Part> early;
      std::vector<PartList> earlyLists;
      std::vector<size_t> earlyAt;  // the index in `made` of each
      size_t left = budget;
      const auto now = now_();
      for (size_t i = 0; i < made.size() && !outline; ++i) {
        const auto& c = made[i];
        if (reused[i] || !partRoot(*c, known)) continue;
        const Open& list = level[madeFor[i]];
        const auto kept = mirror_.find(ObjectMirror::key(c->busName, c->path), now);
        if (kept) {
          if (kept->partSize == 0 || kept->partSize > left) continue;
          left -= kept->partSize;
        } else if (list.fetched->refs.size() <= limits.subtreeFanOut) {
          continue;
        } else {
          firstWhole.insert(c->path);
        }
        early.push_back({c.get(), nullptr});
        earlyLists.push_back({list.element, list.fetched->refs.size()});
        earlyAt.push_back(i);
      }
      if (!early.empty()) {
        // A part that told just what its kept answer was made of stands as
        // kept: nothing of it is made again (attributes told again are held
        // against nothing: the part is made again). Heard: structure events
        // heard from here on forget it as they would a part kept now.
        std::unordered_map<const Element*, size_t> madeAt;
        for (const size_t i : earlyAt) madeAt.emplace(made[i].get(), i);
        std::optional<bool> heard;
        const StandsAsKept stands = [&](const Element& root, uint64_t fingerprint) {
          if (!heard) heard = structure_.since(*from).whole;
          auto kept = parts_.renew(ObjectMirror::key(root.busName, root.path), fingerprint, now, *heard);
          if (!kept) return false;
          reused[madeAt.at(&root)] = std::move(kept);
          return true;
        };
        learnSubtrees(early, parent.timeoutMs->load(), known, toldRoots, &earlyLists, stands);
      }
    }
    // The top of a page stands as an earlier read answered it while no
    // structure event named it since and it is not due: only what is below
    // it is read. Its name may change unheard; rotation reads it again.
    std::optional<uint64_t> topFrom;
    for (size_t i = 0; i < made.size() && !outline; ++i) {
      if (reused[i] || standing[i] || !pageTop(*made[i])) continue;
      if (!topFrom) {
        takeStructureEvents();
        topFrom = structure_.mark();
      }
      if (auto one = parts_.find(pageTopKey(*made[i]), now_()); one && one->heard) {
        standing[i] = alone(*one->answer);
        made[i]->standing = true;
      }
    }
    std::vector<const Element*> asked;
    asked.reserve(made.size());
    for (size_t i = 0; i < made.size(); ++i)
      if (!reused[i] && !standing[i]) asked.push_back(made[i].get());
    auto data = fetch(asked, parent.timeoutMs->load(), known.empty() ? nullptr : &known, ahead > 0 && !outline, outline);
    // Kept alone for the reads to come: only what a subtree call would tell
    // (no state, text or address, which change unheard), and only while
    // every structure event is heard and none named it meanwhile.
    if (topFrom) {
      const auto since = structure_.since(*topFrom);
      const std::unordered_set<std::string> named(since.keys.begin(), since.keys.end());
      const auto now = now_();
      for (size_t k = 0; k < asked.size() && since.whole; ++k) {
        const Fetched& d = *data[k];
        const std::string member = ObjectMirror::key(asked[k]->busName, asked[k]->path);
        if (pageTop(*asked[k]) && d.readable && d.failure == Failure::none && !d.beyondTree &&
            d.childCount == static_cast<int32_t>(d.refs.size()) && !named.contains(member))
          parts_.keep(pageTopKey(*asked[k]), alone(d), d.childCount, 1, now, {member}, true, sameAnswer);
      }
    }
    // A root asked whole before it was read is kept by the read just made:
    // the size of its part with it, so that the next read asks it whole first.
    if (!firstWhole.empty())
      for (const Element* e : asked)
        if (firstWhole.contains(e->path))
          if (auto told = toldRoots.find(e->path); told != toldRoots.end()) markPartSize(*e, told->second.objects);
    // Long lists of the page asked for their children now: kept at the end
    // of the walk, unless a structure event named them meanwhile.
    if (ahead > 0 && !outline)
      for (size_t k = 0; k < asked.size(); ++k) {
        const Fetched& d = *data[k];
        if (d.readable && !d.childrenKept && asked[k]->inWeb && mirrored(*asked[k]) &&
            d.refs.size() >= limits.keptListFrom && d.childCount == static_cast<int32_t>(d.refs.size()))
          listsAsked.push_back({ObjectMirror::key(asked[k]->busName, asked[k]->path), data[k]});
      }

    std::vector<Open> next;
    for (size_t i = 0, j = 0; i < made.size(); ++i) {
      const Open& open = level[madeFor[i]];
      const auto& c = made[i];
      if (reused[i]) {
        c->prefetched = reused[i]->answer;
        c->sealed = reused[i]->serial;
        elementOf[c->prefetched.get()] = c;
        open.into->push_back(c->prefetched);
        continue;
      }
      const auto& answer = standing[i] ? standing[i] : data[j++];
      Fetched* cf = answer.get();
      c->prefetched = answer;
      elementOf[cf] = c;
      open.into->push_back(answer);
      // A leaf's children are known without asking.
      if (cf->readable && cf->refs.empty()) cf->children.emplace();
      if (!cf->readable || cf->refs.empty()) continue;
      if (isHidden(cf->node) || hiddenInDeck(*c->toolkit, open.fetched->node, cf->node)) {
        cf->hidden = true;
        continue;
      }
      // An inline element the list above needs; otherwise go on below this
      // child while there is budget, all its children or none, but not into
      // a page nobody asked for.
      const bool needed = open.forced && mergedInto(open.fetched->node, cf->node) && open.depth < limits.inlineDepth;
      if (!needed && (cf->refs.size() > budget || (!c->inWeb && cf->translation.isDocument))) continue;
      if (!needed) budget -= cf->refs.size();
      auto& into = cf->children.emplace();
      read.push_back({cf, c.get(), cf, &into});
      next.push_back({c.get(), cf, cf->refs.size(), &into, needed, needed ? open.depth + 1 : 0,
                      {open.element, open.fetched->refs.size()}});
    }
    // The application's windows: while one of them is active (a named one,
    // not a pop-up's frame), every other is behind it. Without a window
    // manager none is active, and none is behind.
    if (parent.kind == Element::Kind::application) {
      const auto inUse = [](const std::shared_ptr<Element>& w) {
        return w->prefetched && w->prefetched->node.active && !w->prefetched->node.name.empty();
      };
      if (std::any_of(made.begin(), made.end(), inUse))
        for (const auto& w : made) w->behind = !inUse(w);
    }
    level = std::move(next);
  }

  // The library's lists, deepest first: an element whose inline children's
  // text was not all read gets no list now (it is read when asked for), and
  // neither does an element that needs its text.
  std::vector<AXElement> top;
  for (auto it = read.rbegin(); it != read.rend(); ++it) {
    const Element& e = *it->element;
    // A long list of a page made of the answers it held before is made
    // alike (a steady read's parts stand as kept answers).
    const bool longList = e.inWeb && mirrored(e) && it->children->size() >= limits.keptListFrom;
    const std::string listKey = longList ? ObjectMirror::key(e.busName, e.path) : std::string();
    auto pieces = longList ? madeLists_.find(listKey, *e.toolkit, it->fetched->node, *it->children) : std::nullopt;
    if (!pieces) {
      pieces = libraryChildren(*e.toolkit, it->fetched->node, *it->children);
      if (pieces && longList) madeLists_.keep(listKey, *e.toolkit, it->fetched->node, *it->children, *pieces);
    }
    if (!pieces) {
      if (it->ahead) it->ahead->children.reset();
      continue;
    }
    std::vector<AXElement> list;
    list.reserve(pieces->size());
    for (Piece& piece : *pieces) {
      if (piece.object) {
        list.push_back(elementOf.at(piece.object));
        continue;
      }
      auto run = std::make_shared<Element>();
      run->kind = Element::Kind::run;
      run->timeoutMs = e.timeoutMs;
      run->pid = e.pid;
      run->toolkit = e.toolkit;
      run->busName = e.busName;
      run->inWeb = web(e, *it->fetched);
      run->run = std::move(piece.text);
      run->made = piece.made;
      run->path = e.path + "#" + std::to_string(list.size());
      list.push_back(std::move(run));
    }
    if (it->ahead) it->ahead->made = std::move(list);
    else top = std::move(list);
  }
  // The parts asked whole, read whole, are kept for the reads to come, and
  // so are a window's controls.
  if (!toldRoots.empty() || windowStamp || !listsAsked.empty()) {
    std::optional<std::unordered_set<std::string>> heard;
    if (auto since = structure_.since(from.value_or(0)); from && since.whole)
      heard.emplace(std::make_move_iterator(since.keys.begin()), std::make_move_iterator(since.keys.end()));
    // Only while every structure event was heard: one missed may have been
    // of a list.
    if (heard) {
      const auto now = now_();
      for (const auto& [key, list] : listsAsked)
        if (!heard->contains(key))
          lists_.keep(key, std::shared_ptr<const std::vector<Reference>>(list, &list->refs), list->childCount,
                      list->refs.size(), now, {key}, true);
    }
    // A part kept now stands as its answer for this read's walk too: what a
    // walk made of the same answer before is used as it is.
    for (const auto& [object, element] : elementOf)
      if (auto it = toldRoots.find(element->path); it != toldRoots.end() && element->prefetched) {
        ToldPart told = it->second;
        if (!saidAsTold(*element->prefetched, known, element->path)) told.fingerprint = 0;
        element->sealed = keepPart(*element, element->prefetched, told, heard);
      }
    if (windowStamp) {
      bool readable = false;
      {
        std::lock_guard g(lock_);
        readable = admitted_.contains(*windowStamp);
      }
      keepControls(topChildren, elementOf, *windowStamp, heard, readable, outline);
    }
  }
  if (top.size() > longest) top.resize(longest);
  return top;
}

std::vector<AXElement> AtspiAccessibility::windows(const Element& app, int32_t* error) {
  std::vector<AXElement> out;
  auto f = fetched(app);
  if (error) *error = errorOf(f->failure);
  if (f->failure != Failure::none) return out;
  for (auto& child : children(app, *f, SIZE_MAX, 0)) {
    const auto* c = static_cast<const Element*>(child.get());
    if (!c->prefetched || c->prefetched->failure != Failure::none || !c->prefetched->translation.isWindow) continue;
    // Chromium keeps nameless frames for its pop-ups; they are no window the
    // user reads.
    if (c->prefetched->node.name.empty() && !c->prefetched->node.active) continue;
    out.push_back(child);
  }
  return out;
}

AXRead AtspiAccessibility::answer(const Element& e, const std::string& name, size_t longestList,
                                  std::optional<Listed>* listed, std::shared_ptr<const Fetched> read, bool outline) {
  auto textValue = [](const std::optional<std::string>& s) -> AXRead {
    if (!s) return {ax_error::noValue, {}};
    return {ax_error::success, AXValue::ofText(*s)};
  };
  auto list = [](std::vector<AXElement> elements) -> AXRead {
    AXValue v = AXValue::ofList();
    for (auto& el : elements) v.items.push_back(AXValue::ofElement(std::move(el)));
    return {ax_error::success, std::move(v)};
  };
  auto element = [](AXElement el) -> AXRead {
    if (!el) return {ax_error::noValue, {}};
    return {ax_error::success, AXValue::ofElement(std::move(el))};
  };

  if (e.busName.empty()) return {ax_error::cannotComplete, {}};
  if (e.kind == Element::Kind::run) {
    if (name == AX::Role) return textValue(e.made.empty() ? AX::StaticText : std::string(e.made));
    if (name == AX::Value) return e.made.empty() ? textValue(e.run) : AXRead{ax_error::noValue, {}};
    if (name == AX::Children) return list({});
    if (name == AX::DOMClassList) return list({});
    return {ax_error::noValue, {}};
  }
  if (e.kind == Element::Kind::application) {
    // The windows, looked at once however many of the names read together
    // need them; an application that no longer answers has no list of them.
    std::optional<Listed> alone;
    auto windowsNow = [&]() -> const Listed& {
      auto& slot = listed ? *listed : alone;
      if (!slot) {
        slot.emplace();
        slot->windows = windows(e, &slot->error);
      }
      return *slot;
    };
    if (name == AX::Role) return textValue(AX::Application);
    if (name == AX::Windows) {
      const Listed& now = windowsNow();
      if (now.error != ax_error::success) return {now.error, {}};
      auto w = now.windows;
      if (w.size() > longestList) w.resize(longestList);
      return list(std::move(w));
    }
    if (name == AX::FocusedWindow || name == AX::MainWindow) {
      const Listed& now = windowsNow();
      if (now.error != ax_error::success) return {now.error, {}};
      const auto& w = now.windows;
      if (w.empty()) return {ax_error::noValue, {}};
      // A window of an application in the background is still its focused
      // one, as on macOS; without a window manager nothing is active.
      for (const auto& candidate : w)
        if (static_cast<const Element*>(candidate.get())->prefetched->node.active) return element(candidate);
      return element(w.front());
    }
    if (name == AX::MenuBar) {
      // The menu bar sits in a window: the focused one first, a few levels down.
      auto level = windowsNow().windows;
      std::stable_partition(level.begin(), level.end(), [](const AXElement& w) {
        return static_cast<const Element*>(w.get())->prefetched->node.active;
      });
      for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<AXElement> next;
        for (const auto& candidate : level) {
          const auto* c = static_cast<const Element*>(candidate.get());
          if (!c->prefetched || c->prefetched->failure != Failure::none) continue;
          if (c->prefetched->translation.role == AX::MenuBar) return element(candidate);
          if (next.size() < 64)
            // In outline: the windows are not judged yet.
            for (auto& grandchild : children(*c, *c->prefetched, 64, 64, true)) next.push_back(std::move(grandchild));
        }
        level = std::move(next);
      }
      return {ax_error::noValue, {}};
    }
    if (name == AX::Title) {
      auto f = fetched(e);
      if (f->failure != Failure::none) return {errorOf(f->failure), {}};
      return textValue(f->node.name.empty() ? std::nullopt : std::optional(f->node.name));
    }
    return {ax_error::attributeUnsupported, {}};
  }

  const auto f = read ? std::move(read) : fetched(e, outline);
  if (f->failure != Failure::none) return {errorOf(f->failure), {}};
  const Translation& t = f->translation;
  if (name == AX::Role) return textValue(t.role);
  if (name == AX::Subrole) return textValue(t.subrole);
  if (name == AX::Title) return textValue(t.title);
  if (name == AX::Description) return textValue(t.desc);
  if (name == AX::Value) return textValue(t.value);
  if (name == AX::Identifier) return textValue(t.identifier);
  if (name == AX::Children) {
    // A document's children are the top of its page: a read that looks at
    // them may be judging the page by its address, and a page is read only
    // once admitted, so nothing below them is read ahead. Each of them reads
    // its own subtree ahead when the walk comes by.
    const size_t ahead =
        t.isDocument ? 0
                     : std::min<size_t>(longestList, limits.readAheadObjects / limits.readAheadPerElement) *
                           limits.readAheadPerElement;
    if (f->outline && f->childCount < 0) {
      // A document read in outline: its list is asked now, unless it was
      // just read whole.
      if (auto page = addresslessPage(e)) return list(children(e, *page, longestList, ahead, outline));
      auto replies = send({{e.busName, e.path, accessibleInterface, "GetChildren", nullptr}}, e.timeoutMs->load());
      if (replies.size() != 1 || replies[0].failure != Failure::none)
        return {errorOf(replies.size() == 1 ? replies[0].failure : Failure::other), {}};
      auto listed = std::make_shared<Fetched>(*f);
      listed->refs = ReplyReader::references(replies[0].message.get(), e.busName).value_or(std::vector<Reference>{});
      listed->childCount = static_cast<int32_t>(listed->refs.size());
      return list(children(e, *listed, longestList, ahead, outline));
    }
    return list(children(e, *f, longestList, ahead, outline));
  }
  if (name == AX::URL) {
    if (!t.url) return {ax_error::noValue, {}};
    return {ax_error::success, AXValue::ofURL(*t.url)};
  }
  if (name == AX::ElementBusy) {
    if (!t.isDocument) return {ax_error::noValue, {}};
    return {ax_error::success, AXValue::ofBoolean(t.busy)};
  }
  if (name == AX::DOMClassList || name == AX::DOMIdentifier) {
    // Only web content has a DOM: the class names and view identifiers of
    // browser controls never pass for a page's.
    if (!e.inWeb) return {ax_error::attributeUnsupported, {}};
    if (name == AX::DOMIdentifier) return textValue(t.domID);
    AXValue v = AXValue::ofList();
    for (const auto& c : t.domClasses) v.items.push_back(AXValue::ofText(c));
    return {ax_error::success, std::move(v)};
  }
  return {ax_error::attributeUnsupported, {}};
}

namespace {

// What an outline read tells: all a look at a window's controls, or down a
// window to its page, asks. Asked for nothing else, an element is read in
// outline, and so is what it lists.
bool outlineNames(const std::vector<std::string>& names) {
  return std::all_of(names.begin(), names.end(), [](const std::string& name) {
    return name == AX::Role || name == AX::Identifier || name == AX::DOMIdentifier || name == AX::Children;
  });
}

// A look at a page's address and nothing else (the check after a walk that
// the window still shows the page judged): read in outline with the
// document's address, two calls fewer than a whole read.
bool addressNames(const std::vector<std::string>& names) {
  return std::find(names.begin(), names.end(), AX::URL) != names.end() &&
         std::all_of(names.begin(), names.end(),
                     [](const std::string& name) { return name == AX::Role || name == AX::URL; });
}

}  // namespace

AXRead AtspiAccessibility::attribute(const AXElement& element, const std::string& name) {
  const auto* e = dynamic_cast<const Element*>(element.get());
  if (!e) return {ax_error::invalidElement, {}};
  return answer(*e, name, SIZE_MAX, nullptr, nullptr, outlineNames({name}));
}

AXMultiRead AtspiAccessibility::attributes(const AXElement& element, const std::vector<std::string>& names,
                                           size_t longestList) {
  const auto* e = dynamic_cast<const Element*>(element.get());
  if (!e) return {ax_error::invalidElement, {}};
  if (e->busName.empty()) return {ax_error::cannotComplete, {}};
  // One read answers every name (an element not read ahead, such as the
  // page a window says it shows, would otherwise be asked again per name);
  // a gone element fails the whole read.
  const bool address = addressNames(names);
  const bool outline = outlineNames(names) || address;
  std::shared_ptr<const Fetched> f;
  if (e->kind == Element::Kind::object) {
    f = fetched(*e, outline, address);
    // The page a window shows, read to judge it: the walk of that window
    // that follows takes this answer for the page instead of asking again.
    // A page no walk took in time (one refused) is not held past the next
    // page read.
    if (!e->shownIn.empty() && !f->outline) {
      const auto at = now_();
      std::lock_guard g(lock_);
      std::erase_if(pageRead_, [&](const auto& kv) { return !kv.second.stands(at); });
      if (f->failure != Failure::none) pageRead_.erase(e->shownIn);
      else pageRead_[e->shownIn] = {e->path, f, at, e->busName};
    }
    if (f->failure != Failure::none) return {errorOf(f->failure), {}};
  }
  AXMultiRead out;
  std::optional<Listed> listed;
  for (const auto& name : names) {
    AXRead one = answer(*e, name, longestList, &listed, f, outline);
    if (one.error == ax_error::success) {
      out.values.push_back(std::move(one.value));
    } else {
      out.values.push_back(AXValue::placeholder(one.error));
    }
  }
  return out;
}

void AtspiAccessibility::setBoolean(const AXElement& application, const std::string& name, bool value) {
  const auto* e = dynamic_cast<const Element*>(application.get());
  if (!e || e->kind != Element::Kind::application) return;
  if (name != AX::ManualAccessibility && name != AX::EnhancedUserInterface) return;
  switchFor(e->pid, value);
  // Chromium builds a window's web tree once a client reads that window: the
  // window list reads every window's attributes.
  if (value && !e->busName.empty()) (void)windows(*e);
}

std::optional<uint64_t> AtspiAccessibility::sealed(const AXElement& element) {
  const auto* e = dynamic_cast<const Element*>(element.get());
  if (!e || e->kind != Element::Kind::object || e->sealed == 0) return std::nullopt;
  return e->sealed;
}

AXElement AtspiAccessibility::shownPage(const AXElement& window, const std::vector<std::string>& names) {
  const auto* w = dynamic_cast<const Element*>(window.get());
  if (!w || w->kind != Element::Kind::object || w->busName.empty() || w->inWeb) return nullptr;
  const auto f = fetched(*w);
  if (f->failure != Failure::none || !f->translation.isWindow) return nullptr;
  const std::string key = ObjectMirror::key(w->busName, w->path);
  std::string last;
  if (!names.empty() && mirrored(*w)) {
    std::lock_guard g(lock_);
    if (auto it = shown_.find(key); it != shown_.end()) last = it->second;
  }
  // The page the window showed at its last look is mostly the one it shows
  // now: it is read for `names` with the question, in one round trip, and
  // handed over read when the window names it again (an answer of the same
  // instant as the window's). Another page named: that read is dropped.
  Call relation{w->busName, w->path, accessibleInterface, "GetRelationSet", nullptr};
  std::shared_ptr<Element> guess;
  std::shared_ptr<Fetched> guessed;
  std::vector<Reply> replies;
  if (!last.empty()) {
    guess = childOf(*w, *f, Reference{std::string(), last});
    guess->shownIn = key;
    const bool address = addressNames(names);
    guessed = fetch({guess.get()}, w->timeoutMs->load(), nullptr, false, outlineNames(names) || address, address,
                    {std::move(relation)}, &replies)[0];
  } else {
    replies = send({std::move(relation)}, w->timeoutMs->load());
  }
  if (replies.size() != 1 || replies[0].failure != Failure::none) return nullptr;
  const auto pages = ReplyReader::related(replies[0].message.get(), ATSPI_RELATION_EMBEDS, w->busName);
  // One page, the application's own: anything else says nothing.
  const bool one = pages && pages->size() == 1 && pages->front().busName.empty();
  {
    // Another page shown (one loaded in its place, with no structure event
    // and maybe the same title) has the window's controls read again.
    std::lock_guard g(lock_);
    if (shown_.size() >= limits.admittedWindows) shown_.clear();
    shown_[key] = one ? pages->front().path : std::string();
  }
  if (!one) return nullptr;
  if (guess && pages->front().path == last) {
    guess->prefetched = std::move(guessed);
    return guess;
  }
  // Made as the window's own children are: the page's children are web content.
  auto page = childOf(*w, *f, pages->front());
  page->shownIn = key;
  return page;
}

std::string AtspiAccessibility::stampOf(const Element& window, const Fetched& f) {
  const std::string key = ObjectMirror::key(window.busName, window.path);
  std::string page;
  {
    std::lock_guard g(lock_);
    if (auto it = shown_.find(key); it != shown_.end()) page = it->second;
  }
  return key + '\n' + f.translation.title.value_or("") + '\n' + page;
}

void AtspiAccessibility::admitted(const AXElement& window) {
  const auto* w = dynamic_cast<const Element*>(window.get());
  if (!w || w->kind != Element::Kind::object || w->busName.empty() || w->inWeb || !w->prefetched ||
      !w->prefetched->translation.isWindow)
    return;
  std::string stamp = stampOf(*w, *w->prefetched);
  std::lock_guard g(lock_);
  if (admitted_.size() >= limits.admittedWindows) admitted_.clear();
  admitted_.insert(std::move(stamp));
}

std::pair<std::string, std::string> AtspiAccessibility::whereIs(const AXElement& element) {
  const auto* e = dynamic_cast<const Element*>(element.get());
  if (!e) return {};
  return {e->busName, e->path};
}

bool AtspiAccessibility::equal(const AXElement& a, const AXElement& b) {
  const auto* x = dynamic_cast<const Element*>(a.get());
  const auto* y = dynamic_cast<const Element*>(b.get());
  if (!x || !y) return a == b;
  return x->kind == y->kind && x->busName == y->busName && x->path == y->path && x->pid == y->pid;
}

}  // namespace zel::platform::atspi
