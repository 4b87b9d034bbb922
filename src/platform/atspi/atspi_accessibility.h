#pragma once
// The accessibility interface over AT-SPI2: elements are objects on the
// accessibility bus, read in the library's macOS vocabulary through the
// translation table.
//
// Reads are batched: listing an element's children fetches every listed
// child's role, name, attributes, states, text and children in one volley of
// calls, kept with the child's handle, so walking a tree costs one round
// trip per sibling list rather than six per element. A read that asks only
// an element's role, identifiers and children (a window's controls, the way
// down to its page, before the window is judged) is an outline: nothing is
// asked that would tell a name, a text or an address. A page's parts are
// asked for whole, one call each, and a part nobody can be changing is not
// asked again until it comes due (`part_memo.h`). Handles are immutable
// once made; threads share them freely, and a kept part's handles serve the
// reads after the one that made them.

#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/limits.h"
#include "platform/accessibility.h"
#include "platform/atspi/bus.h"
#include "platform/atspi/made_lists.h"
#include "platform/atspi/object_mirror.h"
#include "platform/atspi/part_memo.h"
#include "platform/atspi/role_membership.h"
#include "platform/atspi/shown_runs.h"
#include "platform/atspi/structure_events.h"
#include "platform/atspi/switch_record.h"

namespace zel::platform::atspi {

struct AtspiObject;

// An application on the accessibility bus.
struct BusApp {
  std::string busName;
  Pid pid = 0;
  std::string toolkit;
};

class AtspiAccessibility : public Accessibility {
 public:
  // `record` writes down the accessibility switch while this process has it
  // on; none: nothing is written down.
  // `now` tells the time, for how long what reads learnt is kept.
  // `partRecheck`: seconds after which a page part is asked whole again at
  // the latest (`limits.partRecheck`; tests shorten it).
  using Now = std::function<ObjectMirror::Time()>;
  explicit AtspiAccessibility(const Bus& bus, const SwitchRecord* record = nullptr,
                              Now now = &ObjectMirror::Clock::now, double partRecheck = limits.partRecheck);
  // Puts the accessibility switch back when this process turned it on.
  ~AtspiAccessibility() override;

  bool isTrusted() override;
  AXElement application(Pid pid) override;
  void setMessagingTimeout(const AXElement& element, double seconds) override;
  AXRead attribute(const AXElement& element, const std::string& name) override;
  AXMultiRead attributes(const AXElement& element, const std::vector<std::string>& names,
                         size_t longestList = SIZE_MAX) override;
  void setBoolean(const AXElement& application, const std::string& name, bool value) override;
  bool equal(const AXElement& a, const AXElement& b) override;
  // A browser window's "embeds" relation: the document of the tab it shows,
  // read for `names` when it is the page the window showed last.
  AXElement shownPage(const AXElement& window, const std::vector<std::string>& names) override;
  // A page part that stands as its last whole answer: that answer's number.
  std::optional<uint64_t> sealed(const AXElement& element) override;
  // The window, with the title it has now, may keep its tabs and text fields.
  void admitted(const AXElement& window) override;

  // The applications on the bus now.
  std::vector<BusApp> applications();
  // The bus name and object path of an element, for tools that read it
  // their own way.
  static std::pair<std::string, std::string> whereIs(const AXElement& element);
  // The process owning the active window, when one is active.
  std::optional<Pid> activeApplication();
  // The process of an application by its bus name, when it is known.
  std::optional<Pid> pidOf(const std::string& busName);
  // Bus calls made so far, and the volleys they travelled in, for benchmarks.
  uint64_t calls() const;
  uint64_t volleys() const { return volleys_.load(); }

  struct Element;
  struct Fetched;
  using Reference = ChildReference;
  struct Known;
  // By object path. Paths share a long prefix, so hashed: an ordered map
  // spent its time comparing the prefix.
  // Looked up by the views a reply's reading gives, without a copy.
  struct PathHash {
    using is_transparent = void;
    size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
  };
  using KnownSubtree = std::unordered_map<std::string, Known, PathHash, std::equal_to<>>;

 private:
  // The calls sent together, counted for calls() and volleys().
  std::vector<Reply> send(std::vector<Call> calls, int timeoutMs, const Bus::Arrived& arrived = {});
  std::shared_ptr<Element> handleOf(const BusApp& app) const;
  // An element for `ref`, listed by `parent` (whose answer is `data`); it
  // is inside a page from a document's children on.
  static std::shared_ptr<Element> childOf(const Element& parent, const Fetched& data, const Reference& ref);
  // `keptLists`: a long list of a page whose children were kept by an
  // earlier read, and no structure event named since, is not asked for them
  // (a walk that takes structure events sets it).
  // `outline`: only what tells an object's place and kind (its role,
  // attributes, state and children), never its name, text or address: what
  // looking at a window not judged yet (its controls, the way to its page)
  // needs, and all a private window's objects may be asked. An outline
  // answer stands for no other read. `address`: in outline, a page's
  // document is asked its address too. `alongside`: calls of the caller's
  // own sent with the first volley, their replies in `alongsideReplies`.
  std::vector<std::shared_ptr<Fetched>> fetch(const std::vector<const Element*>& elements, int timeoutMs,
                                              KnownSubtree* known = nullptr, bool keptLists = false,
                                              bool outline = false, bool address = false,
                                              std::vector<Call> alongside = {},
                                              std::vector<Reply>* alongsideReplies = nullptr);
  // A root and its children; no children: a root of a part an earlier read
  // asked for, asked again before anything else of it is read.
  using Part = std::pair<const Element*, const std::vector<Reference>*>;
  // A part asked whole: how many objects it told, all it told but the
  // attributes as a number (`AnswerFingerprint`), and whether it was asked
  // for their attributes.
  struct ToldPart {
    size_t objects = 0;
    uint64_t fingerprint = 0;
    bool attributesAsked = false;
  };
  // The element that lists a part's root, and how many children it lists.
  struct PartList {
    const Element* element = nullptr;
    size_t listed = 0;
  };
  // Asks for the subtrees of `roots` in one volley and adds what they tell
  // to `known`; the path of each root told, with what it told, to `told`.
  // `lists`: what lists each root, when known. `standsAsKept`: whether a
  // root asked only what may have changed, whose answer has the fingerprint
  // given, stands as kept; such a part is read no further.
  using StandsAsKept = std::function<bool(const Element& root, uint64_t fingerprint)>;
  void learnSubtrees(const std::vector<Part>& roots, int timeoutMs, KnownSubtree& known,
                     std::unordered_map<std::string, ToldPart>& toldRoots, const std::vector<PartList>* lists = nullptr,
                     const StandsAsKept& standsAsKept = {});
  // Parts just told whose objects' roles are asked by membership: each
  // root, and the paths of the objects below it.
  struct RolesAsked {
    const Element* root;
    std::vector<std::string> objects;
    // Its calls are sent one at a time (a list of more than `limits.roleMatchesMost` objects).
    bool oneAtATime = false;
    // Of a list asked for all its parts: the root of the part each object
    // is in (a root is its own), where a membership call cut at
    // `limits.roleMatchesChunk` goes on from; and the parts, asked one by
    // one when the list's calls fail.
    std::unordered_map<std::string, std::string> partOf;
    std::vector<RolesAsked> parts;
  };
  // Keeps with the root of a part (once an earlier read keeps the root) the
  // number of objects its subtree call told.
  void markPartSize(const Element& root, size_t objects);
  // Adds to `known` the role of each object of `parts` that every answer
  // placed (`Known::role`); a part with any answer missing learns none, and
  // a list with any missing has its parts asked one by one.
  void learnRoles(const std::vector<RolesAsked>& parts, int timeoutMs, KnownSubtree& known);
  // The same by `code`; `counts` (when given) gets the number of objects of
  // each role the parts asked on their own had (0: told none), their roots
  // left out.
  void learnRolesBy(const std::vector<const RolesAsked*>& parts, const RoleMembership::Codes& code, int timeoutMs,
                    KnownSubtree& known, std::map<uint32_t, size_t>* counts = nullptr);
  // Of the children `made` (the `madeFor`th of `parents` each), the page
  // parts whose last whole answer stands: neither the newest of its list,
  // nor shown, nor changed in structure, nor due. Null for the others.
  std::vector<std::optional<PartMemo<Fetched>::Entry>> keptParts(const std::vector<const Element*>& parents,
                                                        const std::vector<std::shared_ptr<Element>>& made,
                                                        const std::vector<size_t>& madeFor, const KnownSubtree& known);
  // Keeps the part `root` asked whole when its whole answer was read.
  // `heard`: the structure events heard since it was asked, when none was
  // missed (none of them of the part's objects, or it is not kept). The
  // number it is kept under; 0: not kept.
  uint64_t keepPart(const Element& root, const std::shared_ptr<const Fetched>& answer, const ToldPart& told,
                    const std::optional<std::unordered_set<std::string>>& heard);
  // Keeps `answer` for `root` under `key` when every object below it was
  // read and `admits` each, unless a structure event heard since the read
  // began (`heard`, when none was missed) was of one of them; `objects`:
  // the part's size, when known. Whether the answer was whole; `serial`:
  // the number it is kept under (0: not kept). `told`: what asking for the
  // part told, kept with it when the answer was made of that alone.
  // `outline`: the answer is an outline, kept apart from whole answers.
  bool keepWhole(const std::string& key, bool outline, const Element& root,
                 const std::shared_ptr<const Fetched>& answer, std::optional<size_t> objects,
                 const std::optional<std::unordered_set<std::string>>& heard,
                 const std::function<bool(const Fetched&)>& admits, uint64_t* serial = nullptr, uint64_t told = 0);
  // Keeps the largest parts of a window's controls (below `list`, the
  // window's children as read, each made into `elementOf`) that were read
  // whole and hold no page, under `windowStamp` (the window and its title);
  // tabs and text fields only in a window `admitted` with that title.
  // Only while every structure event is heard (`heard`: those since the
  // read began).
  void keepControls(const std::vector<std::shared_ptr<const AtspiObject>>& list,
                    const std::unordered_map<const AtspiObject*, std::shared_ptr<Element>>& elementOf,
                    const std::string& windowStamp, const std::optional<std::unordered_set<std::string>>& heard,
                    bool admitted, bool outline);
  // Notes in the mirror that the control `key` holds a page.
  void markHoldsPage(const std::string& key);
  // A window as seen now: the window, its title and the page it last said
  // it shows. Its controls are kept under it, and it is what is admitted.
  std::string stampOf(const Element& window, const Fetched& f);
  // Takes the structure events heard since the last read took them: the
  // parts they changed are forgotten.
  void takeStructureEvents();
  // The element's own read; `outline`: an outline answer will do, one that
  // tells a document's address with `address`.
  std::shared_ptr<const Fetched> fetched(const Element& e, bool outline = false, bool address = false);
  // The page `e` is, as just read to judge a window that shows it, when
  // that read found no address there; null otherwise.
  std::shared_ptr<const Fetched> addresslessPage(const Element& e);
  // `outline`: the children read ahead in outline.
  std::vector<AXElement> children(const Element& e, const Fetched& f, size_t longest, size_t ahead,
                                  bool outline = false);
  // `error`: why there is no list, when the application did not answer.
  std::vector<AXElement> windows(const Element& app, int32_t* error = nullptr);
  // An application's windows as one look at them found them.
  struct Listed {
    std::vector<AXElement> windows;
    int32_t error = ax_error::success;
  };
  // `listed`: the application's windows as one read of several names found
  // them, or none yet; null: looked at for this name alone.
  // `read`: the object as already read for this answer, when it was; else
  // the element's own read, or one made now.
  // `outline`: all the read asks is told by an outline (`outlineNames`).
  AXRead answer(const Element& e, const std::string& name, size_t longestList, std::optional<Listed>* listed = nullptr,
                std::shared_ptr<const Fetched> read = nullptr, bool outline = false);
  void restoreSwitch();
  // Turns the session's accessibility on for `pid` (off when no application
  // asks for it any more, and only when this process turned it on).
  void switchFor(Pid pid, bool on);
  // Asked for on (`on`) or after one asked no more: turns the session's
  // accessibility on, or off once nobody asks; `g` holds `lock_`.
  void settleSwitch(std::unique_lock<std::mutex>& g, bool on);

  const Bus& bus_;
  const SwitchRecord* record_;
  Now now_;
  ObjectMirror mirror_;
  PartMemo<Fetched> parts_;
  // The children of a page's long lists (`limits.keptListFrom`) as last
  // asked, each forgotten when a structure event names its list.
  PartMemo<std::vector<Reference>> lists_;
  // What the long lists of a page were made into for the library.
  MadeLists madeLists_;
  // The children each list of a page showed on screen at the last read.
  ShownRuns shownRuns_;
  StructureEvents structure_;
  std::mutex heardLock_;  // guards `heardUpTo_`; held while the memo takes events
  uint64_t heardUpTo_ = 0;  // the mark up to which the memo took structure events
  std::mutex lock_;  // guards the members below; never held across a bus call
  std::map<std::string, BusApp> known_;  // by bus name; a bus name is never reused
  std::map<std::string, bool> subtreeCalls_;  // by bus name: whether it answers Collection.GetTree
  // The windows judged readable, each as it was then ("stamp").
  std::unordered_set<std::string> admitted_;
  // The page each window said it shows when last asked, by the window's key.
  std::unordered_map<std::string, std::string> shown_;
  // That page as last read through it (to judge it), by the window's key;
  // taken by the walk of the window that follows.
  struct PageRead {
    std::string path;
    std::shared_ptr<const Fetched> answer;
    ObjectMirror::Time at;
    std::string busName;
    // Whether it may still stand for the page at `now` (`limits.pageReadStands`).
    bool stands(ObjectMirror::Time now) const {
      return std::chrono::duration<double>(now - at).count() <= limits.pageReadStands;
    }
  };
  std::unordered_map<std::string, PageRead> pageRead_;
  // The accessibility switch: which applications asked for it, whether this
  // process turned it on, and whether a call changing it is under way (the
  // next change waits for it on `switchSettled_`).
  std::set<Pid> switched_;
  bool turnedOn_ = false;
  bool switching_ = false;
  std::condition_variable switchSettled_;
  std::atomic<uint64_t> calls_{0};
  std::atomic<uint64_t> volleys_{0};
  std::atomic<uint64_t> busGeneration_{0};
};

}  // namespace zel::platform::atspi
