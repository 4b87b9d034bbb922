#pragma once
// The last whole answer of each page part (a message, a section), so that a
// later read need not ask a part nobody can be changing: a part is asked
// whole again when it is the newest of its list, shown on screen, changed
// in structure (a children-changed event inside it, or, while such events
// are not heard, a different child count), or due. A part comes due at
// most `recheck` seconds after it was last asked whole: at a point spread
// over the second half of that time by the part's key, so that the parts a
// first read learnt together are not all asked again at once, and, when it
// was asked because it came due, a whole `recheck` after it came due, so
// that rotation reads each quiet part once per `recheck`, not more often.
//
// Only text-free facts decide whether a kept answer stands (a structure
// event, a child count, a showing state): the agent hears of no change that
// carries text.
//
// Pure bookkeeping: times come in as values. Safe from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/limits.h"

namespace zel::platform::atspi {

template <typename Answer>
class PartMemo {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;
  using Seconds = std::chrono::duration<double>;

  struct Entry {
    std::shared_ptr<const Answer> answer;
    int32_t childCount = 0;  // of the part's root, as the answer told it
    size_t objects = 0;      // in the part
    // The keys of the part's objects, by which a structure event names it.
    std::shared_ptr<const std::vector<std::string>> members;
    // Whether every structure event since the part was asked was heard: then
    // a change of its structure would have forgotten it, and its child count
    // need not be asked.
    bool heard = false;
    // Names this answer among all kept: another answer, another number.
    uint64_t serial = 0;
    Time asked{};            // when it was asked whole
    Time due{};              // when it is asked whole again, whatever else holds
    // Found due: it stands no more, but is kept until the part is asked
    // again, for when it is due next and what its answer was.
    bool cameDue = false;
    // What the part's asking told, as a number (`AnswerFingerprint`), when
    // the answer was made of that alone; 0: it was not.
    uint64_t told = 0;
  };

  // `recheck`: seconds after which a kept part is asked whole again at the latest.
  explicit PartMemo(double recheck = limits.partRecheck) : recheck_(recheck) {}

  // When a part asked whole at `asked` comes due, unless it was asked
  // because it came due: between half and all of the recheck time, by the
  // key (the same key, the same share).
  Time dueAfter(const std::string& key, Time asked) const {
    const double share = static_cast<double>(std::hash<std::string>{}(key) % 1024) / 1024.0;
    return asked + std::chrono::duration_cast<Clock::duration>(Seconds(recheck_ * (0.5 + 0.5 * share)));
  }

  // The part as last asked whole, while it is not due (nor the clock gone back).
  std::optional<Entry> find(const std::string& key, Time now) {
    std::lock_guard g(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    if (now < it->second.asked) {
      erase(it);
      return std::nullopt;
    }
    if (it->second.cameDue || now >= it->second.due) {
      it->second.cameDue = true;
      return std::nullopt;
    }
    return it->second;
  }

  // Forgets the parts that hold any of the objects `keys` (their structure
  // changed).
  void changed(const std::vector<std::string>& keys) {
    std::lock_guard g(lock_);
    for (const auto& key : keys) {
      auto owner = owners_.find(key);
      if (owner == owners_.end()) continue;
      if (auto it = entries_.find(owner->second); it != entries_.end()) erase(it);
    }
  }

  // Some structure events were missed: every part kept is checked by its
  // child count from now on.
  void unheard() {
    std::lock_guard g(lock_);
    for (auto& [key, entry] : entries_) entry.heard = false;
  }

  // Whether two answers of one part make the same elements.
  using Same = std::function<bool(const Answer&, const Answer&)>;

  // Keeps a part asked whole at `now`; beyond `limits.partMemoObjects`
  // objects everything kept is forgotten (a later read asks again).
  // `members`: the keys of its objects; `heard`: whether every structure
  // event since it was asked was heard (and none was of it). An answer
  // `same` as the part's last one keeps that one's number: what was made of
  // the part before still stands for it. The number kept under; 0: none.
  // `told`: what the asking told, when the answer was made of that alone.
  uint64_t keep(const std::string& key, std::shared_ptr<const Answer> answer, int32_t childCount, size_t objects,
                Time now, std::vector<std::string> members = {}, bool heard = false, const Same& same = {},
                uint64_t told = 0) {
    Entry entry{std::move(answer), childCount, objects,
                std::make_shared<const std::vector<std::string>>(std::move(members)), heard, 0, now,
                dueAfter(key, now), false, told};
    std::lock_guard g(lock_);
    const auto sameAs = [&](const std::shared_ptr<const Answer>& last) {
      return same && last && same(*last, *entry.answer);
    };
    if (auto it = entries_.find(key); it != entries_.end()) {
      entry.due = dueAgain(it->second, entry.due, now);
      if (sameAs(it->second.answer)) {
        entry.serial = it->second.serial;
        // The same objects as before: each stays this part's, and the kept
        // answer is renewed in place (a part on screen is asked every read).
        if (it->second.objects == entry.objects && *it->second.members == *entry.members) {
          entry.members = it->second.members;
          it->second = std::move(entry);
          return it->second.serial;
        }
      }
      erase(it);
    }
    if (entry.serial == 0) entry.serial = ++serial_;
    if (objects_ + objects > limits.partMemoObjects) {
      entries_.clear();
      owners_.clear();
      objects_ = 0;
    }
    if (objects > limits.partMemoObjects) return 0;
    objects_ += objects;
    for (const auto& member : *entry.members) {
      // A member another part held is no longer that part's.
      if (auto owner = owners_.find(member); owner != owners_.end() && owner->second != key) {
        if (auto it = entries_.find(owner->second); it != entries_.end()) erase(it);
      }
      owners_[member] = key;
    }
    const uint64_t serial = entry.serial;
    entries_.emplace(key, std::move(entry));
    return serial;
  }

  // A part asked whole again that told just what its kept answer was made
  // of (`told`, not 0): the kept answer stands, as if kept now with the same
  // objects. The entry as renewed; none when the part is not kept, the clock
  // went back or it told something else.
  std::optional<Entry> renew(const std::string& key, uint64_t told, Time now, bool heard) {
    std::lock_guard g(lock_);
    auto it = entries_.find(key);
    if (told == 0 || it == entries_.end() || it->second.told != told || now < it->second.asked) return std::nullopt;
    Entry& entry = it->second;
    entry.due = dueAgain(entry, dueAfter(key, now), now);
    entry.asked = now;
    entry.cameDue = false;
    entry.heard = heard;
    return entry;
  }

  // Forgets everything: the applications' names now mean others.
  void forget() {
    std::lock_guard g(lock_);
    entries_.clear();
    owners_.clear();
    objects_ = 0;
  }

  size_t objects() const {
    std::lock_guard g(lock_);
    return objects_;
  }

 private:
  using Entries = std::unordered_map<std::string, Entry>;
  // `lock_` held.
  void erase(typename Entries::iterator it) {
    for (const auto& member : *it->second.members)
      if (auto owner = owners_.find(member); owner != owners_.end() && owner->second == it->first) owners_.erase(owner);
    objects_ -= it->second.objects;
    entries_.erase(it);
  }

  // When a part kept as `last` and asked again at `now` comes due: a part
  // asked because it came due, a whole cycle after it did; any other at
  // `due`, as a part asked anew.
  Time dueAgain(const Entry& last, Time due, Time now) const {
    if (!last.cameDue) return due;
    const Time next = last.due + recheckTime();
    return now >= last.due && now < next ? next : due;
  }

  Clock::duration recheckTime() const { return std::chrono::duration_cast<Clock::duration>(Seconds(recheck_)); }

  const double recheck_;
  // Guards the members below; nothing is called under it but `keep`'s
  // comparison of two kept answers, which are immutable and take no lock.
  mutable std::mutex lock_;
  Entries entries_;
  std::unordered_map<std::string, std::string> owners_;  // the key of the part each member object is in
  size_t objects_ = 0;
  uint64_t serial_ = 0;  // of the last answer kept
};

}  // namespace zel::platform::atspi
