#pragma once
// Whole trees walks made, found again by what a walk read itself and the
// fixed subtrees it met (`sealed_subtrees.h`): a window whose every part
// stands as before is the tree the last walk made of it, shared, not a new
// copy of its subtrees. A read of windows nobody changed then costs the few
// elements the walk asks itself.
//
// Shared by the readers of all targets: safe from any thread. Bounded by
// `limits.walkedTreeNodes`: trees no walk found for a while go first.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/limits.h"
#include "trees/ax_node.h"

namespace zel::trees {

class WalkedTrees {
 public:
  // What one walk met, its shape: the tree it read itself (`read`), with an
  // empty node where it placed each fixed subtree, and those subtrees'
  // numbers (and whether each was inside a page) in the order placed.
  using Placements = std::vector<std::pair<uint64_t, bool>>;
  // The tree an earlier walk of the same shape made; null when none is kept.
  std::shared_ptr<const AXNode> find(const AXNode& read, const Placements& placed);
  // `nodes`: in `tree`.
  void keep(AXNode read, Placements placed, std::shared_ptr<const AXNode> tree, int64_t nodes);
  int64_t nodes() const;

 private:
  struct Entry {
    AXNode read;
    Placements placed;
    std::shared_ptr<const AXNode> tree;
    int64_t nodes = 0;
    bool is(const AXNode& r, const Placements& p) const { return placed == p && read == r; }
  };
  // By a hash of the placed numbers: a bucket holds every shape with that hash.
  using Entries = std::unordered_map<size_t, std::vector<std::shared_ptr<const Entry>>>;
  static size_t hashOf(const AXNode& read, const Placements& placed);
  // `lock_` held.
  void add(size_t hash, std::shared_ptr<const Entry> entry);
  static std::shared_ptr<const Entry> take(Entries& from, size_t hash, const AXNode& read, const Placements& placed);

  mutable std::mutex lock_;  // guards the members below; nothing is called under it
  // Kept or found since the last turn, and before it.
  Entries young_, old_;
  int64_t youngNodes_ = 0, oldNodes_ = 0;
};

}  // namespace zel::trees
