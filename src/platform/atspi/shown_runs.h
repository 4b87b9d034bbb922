#pragma once
// Which children of a page's list were on screen at the last read, so that
// the next read can tell whether the view moved from the states of those few
// children alone. Asking a browser which children of a long list are shown
// (Collection.GetMatches on the showing state) makes it look at every child:
// Chromium spends 57 ms of its CPU on a list of 2,140 turns, on every read,
// where a child's state costs under a millisecond.
//
// The children a list shows on screen are one run of neighbours (a view is
// one stretch of a list laid out in a line). So when every child of the last
// run still says it is shown, and the child just before it and the one just
// after it say they are not, the list shows exactly that run: any other set
// of shown children would either drop one of the run or, being one run too,
// take in one of its neighbours. A list whose shown children were not one
// run is asked in full every time.
//
// Only a text-free fact (a showing state) decides. Pure bookkeeping; safe
// from any thread.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zel::platform::atspi {

class ShownRuns {
 public:
  // Where the last run of `list` stands among its `children` (object paths,
  // in order) now: the index of its first and last child, when it is still
  // one stretch of them. None when no run is kept or the children around
  // it changed.
  struct Place {
    size_t first = 0;
    size_t last = 0;
    // The children whose states tell whether it still stands: the run and
    // its neighbours, as far as `children` goes.
    size_t from() const { return first > 0 ? first - 1 : 0; }
    size_t to(size_t children) const { return last + 1 < children ? last + 1 : last; }
  };
  std::optional<Place> find(const std::string& list, const std::vector<std::string_view>& children) const;

  // Whether the list of `children` shows its run still, from the showing
  // state of each child from `place.from()` to `place.to(children)`, in
  // order; an unknown state says no.
  static bool stillShown(const Place& place, size_t children, const std::vector<std::optional<bool>>& showing);

  // What asking the list told: `shown` of its `children`. Kept when they
  // are one run, no longer than `limits.shownRunMost`; forgotten otherwise.
  void told(const std::string& list, const std::vector<std::string_view>& children,
            const std::unordered_set<std::string>& shown);

  // Forgets every run: the applications' names now mean others.
  void forget();

 private:
  mutable std::mutex lock_;  // guards the member below; nothing is called under it
  std::unordered_map<std::string, std::vector<std::string>> runs_;  // by the list's key
};

}  // namespace zel::platform::atspi
