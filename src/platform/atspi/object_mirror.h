#pragma once
// What a read learnt of an application's objects (a page's, and the browser
// controls around it) that a later read need not ask again: an object's role
// and attributes, and what of its text can stand (`kept_text.h`). Names,
// other texts, structure, states
// and addresses are not kept here (a page part nobody can be changing stands
// as its last whole answer: `part_memo.h`); what changes in place
// without changing an object's name or structure (a class) is caught by a
// read from scratch after `limits.mirrorLifetime`.
//
// No event that carries text is listened to: it would bring the text of
// every window, private ones included.
//
// Pure bookkeeping: times come in as values. Safe from any thread.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/atspi/attributes.h"
#include "platform/atspi/kept_text.h"

namespace zel::platform::atspi {

// Where an object lives: its bus name (empty: its parent's) and object path.
struct ChildReference {
  std::string busName;
  std::string path;

  friend bool operator==(const ChildReference&, const ChildReference&) = default;
};

// What is kept of one object.
struct MirroredObject {
  std::string role;
  Attributes attributes;
  // The objects of its subtree when it was last asked for whole, as a page
  // part's root; 0 when it never was.
  size_t partSize = 0;
  KeptText text;
  // A frame of the application's own for a pop-up, nameless and inactive
  // when asked after this structure events' mark: it stands so, unasked,
  // until an event names it (it is made active, or gains a child).
  std::optional<uint64_t> quietPopupFrom;
  // A window of the application's own (a named one) or a page's document,
  // as its children (and a window's state) were answered after this
  // structure events' mark: they stand so, unasked, until an event names it
  // (a window made active or inactive, a child gained or lost). A title, and
  // a document's state and address, are asked every read: those change
  // unheard.
  struct QuietList {
    uint64_t heardFrom = 0;
    bool active = false;  // a window's
    std::vector<ChildReference> children;
    friend bool operator==(const QuietList&, const QuietList&) = default;
  };
  std::optional<QuietList> quietList;
  // A browser's control that listed a page's document when last read whole:
  // asked every read (a page is loaded in its place unheard), its list is
  // asked with its name, not after it.
  bool holdsPage = false;
};

class ObjectMirror {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;

  // The key of an object: its application's bus name and its path.
  static std::string key(const std::string& busName, const std::string& path) { return busName + ' ' + path; }

  // The object as an earlier read found it, while that is trusted; null otherwise.
  std::shared_ptr<const MirroredObject> find(const std::string& key, Time now);
  void keep(std::string key, std::shared_ptr<const MirroredObject> object, Time now);
  // Forgets everything: the applications' names now mean others.
  void forget();

 private:
  void expire(Time now);

  std::mutex lock_;  // guards the members below; nothing is called under it
  Time startedAt_{};  // of what is kept now
  bool started_ = false;
  std::unordered_map<std::string, std::shared_ptr<const MirroredObject>> entries_;
};

}  // namespace zel::platform::atspi
