#pragma once
// The library's children of each long list of a page as last made from its
// objects. A steady read finds a chat's turns standing as the very answers
// an earlier read kept, and translating each of hundreds of unchanged turns
// again was 8 % of the agent's CPU with 20 windows: a list that holds
// the same answers (the same objects, which are never changed once shared)
// and tells the same of itself is made as it was.
//
// Pure bookkeeping; safe from any thread.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/limits.h"
#include "platform/atspi/atspi_node.h"
#include "platform/atspi/translation.h"

namespace zel::platform::atspi {

class MadeLists {
 public:
  using Children = std::vector<std::shared_ptr<const AtspiObject>>;

  // The pieces last made for the list `key` when it was made of the same
  // toolkit's rules, the same node and the same children objects.
  std::optional<std::vector<Piece>> find(const std::string& key, const Toolkit& toolkit, const AtspiNode& list,
                                         const Children& children) const {
    std::lock_guard g(lock_);
    auto it = made_.find(key);
    if (it == made_.end()) return std::nullopt;
    const Made& m = it->second;
    if (m.toolkit != &toolkit || m.children != children || !(m.node == list)) return std::nullopt;
    return m.pieces;
  }

  // Keeps what a list was made into; holding its children keeps their
  // objects (and so the pieces' pointers) alive. Beyond
  // `limits.madeListsKept` lists everything kept is forgotten.
  void keep(const std::string& key, const Toolkit& toolkit, const AtspiNode& list, const Children& children,
            const std::vector<Piece>& pieces) {
    std::lock_guard g(lock_);
    if (made_.size() >= limits.madeListsKept && !made_.contains(key)) made_.clear();
    made_[key] = Made{&toolkit, list, children, pieces};
  }

  void forget() {
    std::lock_guard g(lock_);
    made_.clear();
  }

 private:
  struct Made {
    const Toolkit* toolkit = nullptr;
    AtspiNode node;
    Children children;
    std::vector<Piece> pieces;
  };
  mutable std::mutex lock_;
  std::unordered_map<std::string, Made> made_;
};

}  // namespace zel::platform::atspi
