#include "platform/atspi/shown_runs.h"

#include <algorithm>

#include "base/limits.h"

namespace zel::platform::atspi {

std::optional<ShownRuns::Place> ShownRuns::find(const std::string& list,
                                                const std::vector<std::string_view>& children) const {
  std::vector<std::string> run;
  {
    std::lock_guard g(lock_);
    auto it = runs_.find(list);
    if (it == runs_.end()) return std::nullopt;
    run = it->second;
  }
  const auto first = std::find(children.begin(), children.end(), run.front());
  if (first == children.end() || static_cast<size_t>(children.end() - first) < run.size() ||
      !std::equal(run.begin(), run.end(), first))
    return std::nullopt;
  const auto at = static_cast<size_t>(first - children.begin());
  return Place{at, at + run.size() - 1};
}

bool ShownRuns::stillShown(const Place& place, size_t children, const std::vector<std::optional<bool>>& showing) {
  if (place.first > place.last || place.last >= children) return false;
  const size_t from = place.from(), to = place.to(children);
  if (showing.size() != to - from + 1) return false;
  for (size_t i = from; i <= to; ++i) {
    const auto& state = showing[i - from];
    const bool inRun = i >= place.first && i <= place.last;
    if (!state || *state != inRun) return false;
  }
  return true;
}

void ShownRuns::told(const std::string& list, const std::vector<std::string_view>& children,
                     const std::unordered_set<std::string>& shown) {
  std::vector<std::string> run;
  for (size_t i = 0; i < children.size(); ++i) {
    if (!shown.contains(std::string(children[i]))) continue;
    // A gap: the shown children are not one run.
    if (!run.empty() && run.back() != children[i - 1]) {
      run.clear();
      break;
    }
    run.emplace_back(children[i]);
  }
  // Every shown child is one of the list's, each once.
  const bool one = !run.empty() && run.size() == shown.size() && run.size() <= limits.shownRunMost;
  std::lock_guard g(lock_);
  if (!one) {
    runs_.erase(list);
    return;
  }
  if (runs_.size() >= limits.shownRunLists && !runs_.contains(list)) runs_.clear();
  runs_[list] = std::move(run);
}

void ShownRuns::forget() {
  std::lock_guard g(lock_);
  runs_.clear();
}

}  // namespace zel::platform::atspi
