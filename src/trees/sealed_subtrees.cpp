#include "trees/sealed_subtrees.h"

namespace zel::trees {

std::shared_ptr<const SealedSubtrees::Subtree> SealedSubtrees::find(uint64_t seal, bool insidePage) {
  const Key key{seal, insidePage};
  std::lock_guard g(lock_);
  if (auto it = young_.find(key); it != young_.end()) return it->second;
  auto it = old_.find(key);
  if (it == old_.end()) return nullptr;
  // Still walked: it moves to the young ones and outlives the next turn.
  auto subtree = it->second;
  old_.erase(it);
  oldNodes_ -= subtree->nodes;
  add(key, subtree);
  return subtree;
}

void SealedSubtrees::keep(uint64_t seal, bool insidePage, std::shared_ptr<const Subtree> subtree) {
  if (!subtree || subtree->nodes > limits.sealedNodes / 2) return;
  const Key key{seal, insidePage};
  std::lock_guard g(lock_);
  if (young_.contains(key) || old_.contains(key)) return;
  add(key, std::move(subtree));
}

void SealedSubtrees::add(const Key& key, std::shared_ptr<const Subtree> subtree) {
  // The numbers of answers the system let go are never walked again: when
  // the young ones fill half the room, the old ones nobody walked since the
  // last turn go, and the young ones become old.
  if (youngNodes_ + subtree->nodes > limits.sealedNodes / 2) {
    old_ = std::move(young_);
    young_.clear();
    oldNodes_ = youngNodes_;
    youngNodes_ = 0;
  }
  youngNodes_ += subtree->nodes;
  young_.emplace(key, std::move(subtree));
}

int64_t SealedSubtrees::nodes() const {
  std::lock_guard g(lock_);
  return youngNodes_ + oldNodes_;
}

}  // namespace zel::trees
