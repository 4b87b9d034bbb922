#include "trees/walked_trees.h"

#include <algorithm>

namespace zel::trees {

size_t WalkedTrees::hashOf(const AXNode& read, const Placements& placed) {
  size_t h = placed.size();
  for (const auto& [seal, inside] : placed) h = h * 1000003u ^ std::hash<uint64_t>{}(seal * 2 + (inside ? 1 : 0));
  return h ^ (read.children.size() << 1);
}

std::shared_ptr<const WalkedTrees::Entry> WalkedTrees::take(Entries& from, size_t hash, const AXNode& read,
                                                            const Placements& placed) {
  auto bucket = from.find(hash);
  if (bucket == from.end()) return nullptr;
  auto& entries = bucket->second;
  auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->is(read, placed); });
  if (it == entries.end()) return nullptr;
  auto entry = std::move(*it);
  entries.erase(it);
  if (entries.empty()) from.erase(bucket);
  return entry;
}

std::shared_ptr<const AXNode> WalkedTrees::find(const AXNode& read, const Placements& placed) {
  const size_t hash = hashOf(read, placed);
  std::lock_guard g(lock_);
  if (auto bucket = young_.find(hash); bucket != young_.end())
    for (const auto& e : bucket->second)
      if (e->is(read, placed)) return e->tree;
  auto entry = take(old_, hash, read, placed);
  if (!entry) return nullptr;
  // Still found: it moves to the young ones and outlives the next turn.
  oldNodes_ -= entry->nodes;
  auto tree = entry->tree;
  add(hash, std::move(entry));
  return tree;
}

void WalkedTrees::keep(AXNode read, Placements placed, std::shared_ptr<const AXNode> tree, int64_t nodes) {
  if (!tree || nodes > limits.walkedTreeNodes / 2) return;
  const size_t hash = hashOf(read, placed);
  auto entry = std::make_shared<const Entry>(Entry{std::move(read), std::move(placed), std::move(tree), nodes});
  std::lock_guard g(lock_);
  if (auto old = take(young_, hash, entry->read, entry->placed)) youngNodes_ -= old->nodes;
  if (auto old = take(old_, hash, entry->read, entry->placed)) oldNodes_ -= old->nodes;
  add(hash, std::move(entry));
}

void WalkedTrees::add(size_t hash, std::shared_ptr<const Entry> entry) {
  // A window that changed is never found as it was: when the young ones
  // fill half the room, the old ones nobody found since the last turn go,
  // and the young ones become old.
  if (youngNodes_ + entry->nodes > limits.walkedTreeNodes / 2) {
    old_ = std::move(young_);
    young_.clear();
    oldNodes_ = youngNodes_;
    youngNodes_ = 0;
  }
  youngNodes_ += entry->nodes;
  young_[hash].push_back(std::move(entry));
}

int64_t WalkedTrees::nodes() const {
  std::lock_guard g(lock_);
  return youngNodes_ + oldNodes_;
}

}  // namespace zel::trees
