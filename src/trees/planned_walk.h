#pragma once
// The planned walk over any element source. Kept in a header of its own
// because it is a template; include read_plan.h, not this file.

#include <algorithm>
#include <concepts>
#include <memory>
#include <optional>

#include "base/ax_vocabulary.h"
#include "trees/read_plan.h"
#include "trees/sealed_subtrees.h"
#include "trees/walked_trees.h"

namespace zel::trees::PlannedWalk {

namespace detail {

inline bool isWebArea(const AXNode& n) { return n.role && *n.role == AX::WebArea; }

// A source that can say which of its elements stand for a fixed subtree, and
// keeps what walks made of those (`sealed_subtrees.h`).
template <class Source>
concept SealingSource = requires(Source& s, const typename Source::Element& e, bool inside,
                                 std::shared_ptr<const SealedSubtrees::Subtree> subtree) {
  { s.seal(e) } -> std::same_as<std::optional<uint64_t>>;
  { s.made(uint64_t{}, inside) } -> std::same_as<std::shared_ptr<const SealedSubtrees::Subtree>>;
  s.keepMade(uint64_t{}, inside, subtree);
  { s.failed() } -> std::same_as<size_t>;
};

// A fixed subtree a walk placed as an empty node `at`, to be filled in (or
// the whole tree found again) once the walk is over.
struct Placed {
  AXNode* at;
  std::shared_ptr<const SealedSubtrees::Subtree> made;
  uint64_t seal;
  bool insidePage;
};

// Iterative: live windows can be chains tens of thousands of elements deep.
// With `placed`, a fixed subtree made before is placed as an empty node and
// noted there instead of copied, unless it is inside a fixed subtree walked
// now (whose copy is kept whole).
template <class Source>
std::optional<AXNode> walked(Source& source, const typename Source::Element& element, ReadPlan* plan,
                             bool insidePage, int64_t& budget, std::vector<Placed>* placed) {
  using Element = typename Source::Element;
  enum class Mode { full, addresses };
  struct Frame {
    AXNode* node;
    std::vector<Element> children;
    size_t next = 0;
    Mode mode;
    bool insidePage;  // for full frames: whether this node's children are inside a page
    bool inOwnLink;   // for address frames
    // A full frame of a sealed element, walked without a plan: its seal,
    // whether it was entered inside a page, the budget and failures before.
    std::optional<uint64_t> seal = std::nullopt;
    bool enteredInside = false;
    int64_t budgetBefore = 0;
    size_t failedBefore = 0;
  };

  // The shared state of the address-only subtree being walked (one at a time).
  bool found = false;
  bool needOwnLink = false;

  std::vector<Frame> stack;
  AXNode root;
  int sealedOpen = 0;  // frames on the stack walking a fixed subtree

  // Reads one element in full mode; returns false when it is left out.
  auto enterFull = [&](const Element& e, bool inside, AXNode* into) -> bool {
    // A subtree made before of the same fixed elements is copied whole, when
    // it fits in the budget (a plan may cut any subtree short: not with one).
    std::optional<uint64_t> seal;
    const int64_t budgetBefore = budget;
    size_t failedBefore = 0;
    if constexpr (detail::SealingSource<Source>) {
      if (!plan) seal = source.seal(e);
      if (seal) {
        if (auto made = source.made(*seal, inside); made && made->nodes < budget) {
          if (detail::isWebArea(made->node) && inside) return false;
          budget -= made->nodes;
          if (into && placed && sealedOpen == 0) {
            placed->push_back({&into->children.emplace_back(), made, *seal, inside});
          } else if (into) {
            into->children.push_back(made->node);
          } else {
            root = made->node;
          }
          return true;
        }
        failedBefore = source.failed();
      }
    }
    budget -= 1;
    // Children past the budget would never be visited: they are not asked for.
    ElementValues<Element> values = source.full(e, static_cast<size_t>(std::max<int64_t>(budget, 0)));
    if (detail::isWebArea(values.node) && inside) return false;
    AXNode* node = into ? &into->children.emplace_back(std::move(values.node)) : &(root = std::move(values.node));
    if (budget <= 0) return true;
    node->children.reserve(values.children.size());
    if (plan) {
      const PlanStep step = plan->step(*node);
      if (step.kind == PlanStep::Kind::skip) return true;
      if (step.kind == PlanStep::Kind::addressesOnly) {
        found = false;
        needOwnLink = step.needOwnLink;
        stack.push_back({node, std::move(values.children), 0, Mode::addresses, false, false});
        return true;
      }
    }
    stack.push_back({node, std::move(values.children), 0, Mode::full, inside || detail::isWebArea(*node), false, seal,
                     inside, budgetBefore, failedBefore});
    if (seal) ++sealedOpen;
    return true;
  };

  auto enterAddresses = [&](const Element& e, bool inOwnLink, AXNode* into) {
    budget -= 1;
    ElementValues<Element> values = source.addresses(e, static_cast<size_t>(std::max<int64_t>(budget, 0)));
    AXNode* node = &into->children.emplace_back(std::move(values.node));
    node->children.reserve(values.children.size());
    // Address-only subtrees are only entered through a plan's step.
    const bool childrenInOwnLink = inOwnLink || (needOwnLink && plan->opensOwnLink(*node));
    if (plan->ends(*node) && !(needOwnLink && !childrenInOwnLink)) {
      found = true;
      return;
    }
    stack.push_back({node, std::move(values.children), 0, Mode::addresses, false, childrenInOwnLink});
  };

  if (!enterFull(element, insidePage, nullptr)) return std::nullopt;
  while (!stack.empty()) {
    Frame& f = stack.back();
    const bool more = f.next < f.children.size();
    bool go;
    if (f.mode == Mode::full) go = more && budget > 0 && !(plan && plan->finished());
    else go = more && budget >= 1 && !found;
    if (!go) {
      // Walked whole (nothing cut by the budget, every element read): kept
      // for the next walk over the same elements.
      if constexpr (detail::SealingSource<Source>) {
        if (f.seal && !more && budget > 0 && source.failed() == f.failedBefore) {
          auto made = std::make_shared<SealedSubtrees::Subtree>();
          made->node = *f.node;
          made->nodes = f.budgetBefore - budget;
          source.keepMade(*f.seal, f.enteredInside, std::move(made));
        }
      }
      if (f.seal) --sealedOpen;
      stack.pop_back();
      continue;
    }
    const Element child = f.children[f.next++];
    AXNode* parent = f.node;
    // Entering may push a frame and so move `f`; nothing of it is used after.
    if (f.mode == Mode::full) {
      const bool inside = f.insidePage;
      enterFull(child, inside, parent);
    } else {
      enterAddresses(child, f.inOwnLink, parent);
    }
  }
  return std::optional<AXNode>(std::move(root));
}

}  // namespace detail

template <class Source>
std::optional<AXNode> full(Source& source, const typename Source::Element& element, ReadPlan* plan, bool insidePage,
                           int64_t& budget) {
  return detail::walked(source, element, plan, insidePage, budget, nullptr);
}

template <class Source>
std::shared_ptr<const AXNode> shared(Source& source, const typename Source::Element& element, ReadPlan* plan,
                                     int64_t& budget, WalkedTrees* walked) {
  const int64_t before = budget;
  std::vector<detail::Placed> placed;
  auto root = detail::walked(source, element, plan, false, budget, walked ? &placed : nullptr);
  if (!root) return nullptr;
  if (placed.empty()) return std::make_shared<const AXNode>(std::move(*root));
  WalkedTrees::Placements placements;
  placements.reserve(placed.size());
  for (const auto& p : placed) placements.emplace_back(p.seal, p.insidePage);
  if (auto found = walked->find(*root, placements)) return found;
  // What was read itself is the new tree's key; the places are below the
  // root, in child lists that no longer grow.
  AXNode read = *root;
  for (const auto& p : placed) *p.at = p.made->node;
  auto tree = std::make_shared<const AXNode>(std::move(*root));
  walked->keep(std::move(read), std::move(placements), tree, before - budget);
  return tree;
}

template <class Source>
AXNode walk(Source& source, const typename Source::Element& element, ReadPlan* plan, int64_t budget) {
  auto node = full(source, element, plan, false, budget);
  return node ? std::move(*node) : AXNode();
}

}  // namespace zel::trees::PlannedWalk
