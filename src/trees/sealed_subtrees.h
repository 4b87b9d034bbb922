#pragma once
// What walks made of subtrees the system says are fixed (`Accessibility::
// sealed`): the same number, the same subtree, so a later walk copies the
// nodes it made before instead of reading every element again. A read of a
// long page most of which nobody changed costs the few elements that may
// have changed.
//
// Shared by the readers of all targets: safe from any thread. Bounded by
// `limits.sealedNodes`: what no walk used for a while goes first.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "base/limits.h"
#include "trees/ax_node.h"

namespace zel::trees {

class SealedSubtrees {
 public:
  struct Subtree {
    AXNode node;
    int64_t nodes = 0;  // in `node`, itself included
  };
  // `insidePage`: whether the subtree was walked inside a page (a nested
  // page is left out there): the same elements may make another subtree
  // elsewhere.
  std::shared_ptr<const Subtree> find(uint64_t seal, bool insidePage);
  void keep(uint64_t seal, bool insidePage, std::shared_ptr<const Subtree> subtree);
  int64_t nodes() const;

 private:
  struct Key {
    uint64_t seal;
    bool insidePage;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return std::hash<uint64_t>{}(k.seal * 2 + (k.insidePage ? 1 : 0)); }
  };
  using Entries = std::unordered_map<Key, std::shared_ptr<const Subtree>, KeyHash>;
  // `lock_` held.
  void add(const Key& key, std::shared_ptr<const Subtree> subtree);

  mutable std::mutex lock_;  // guards the members below; nothing is called under it
  // Kept or walked since the last turn, and before it.
  Entries young_, old_;
  int64_t youngNodes_ = 0, oldNodes_ = 0;
};

}  // namespace zel::trees
