#pragma once
// Turns the windows of one running application into AXNode trees through the
// accessibility interface: the signature check, the window list, the tree
// switch, private-window screening, the page filter, and a budgeted walk of
// each remaining window, steered by a read plan where one is given.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "snapshot/app_signature.h"
#include "trees/read_plan.h"
#include "trees/sealed_subtrees.h"
#include "trees/walked_trees.h"
#include "browsers/private_windows.h"
#include "browsers/read_verdicts.h"
#include "snapshot/target.h"
#include "snapshot/tree_switch.h"
#include "platform/platform.h"

namespace zel::snapshot {

struct SnapshotError {
  enum class Kind { notRunning, noVisibleWindow, unreadable, needsRestart, notTrusted };
  Kind kind;
  std::string bundleID;  // empty for notTrusted
  friend bool operator==(const SnapshotError&, const SnapshotError&) = default;
};

// What one snapshot decided and why, for a person who asks (zel-capture
// explain). It hears what the snapshot read anyway; nothing is read for it.
class SnapshotTrace {
 public:
  virtual ~SnapshotTrace() = default;
  // A browser whose windows cannot be judged now: none of them is read.
  enum class Unjudged { alwaysPrivate, language, menus };
  virtual void browserUnjudged(Unjudged) {}
  // Window `index` of the window list: refused as private, its page refused
  // (its page address, if it has one), or walked; with what was decided.
  virtual void windowPrivate(size_t, const std::optional<std::string>& /*title*/, browsers::WindowVerdict) {}
  virtual void pageRefused(size_t, const std::optional<std::string>& /*title*/,
                           const std::optional<std::string>& /*url*/, browsers::PageVerdict) {}
  // `whole`: every element of it was read; false only where the caller
  // accepts what could be read.
  virtual void walked(size_t, int64_t /*elements*/, bool /*budgetSpent*/, bool /*whole*/) {}
  // Something was passed over that a read soon may find whole: a page that
  // could not all be read, was still loading or changed while read, or a
  // window that could not be judged now. Told once, at the end of a read.
  virtual void unsettled() {}
};

class AXSnapshotter {
 public:
  using AXElement = platform::AXElement;
  // Whether a page is read, judged by its address.
  using PageFilter = std::function<browsers::PageVerdict(const std::string& url)>;
  using PlanFactory = std::function<std::unique_ptr<trees::ReadPlan>(const std::string& url)>;
  // The window trees read, or why none could be. A window read as the last
  // read found it is the same tree, shared.
  using Windows = std::vector<std::shared_ptr<const trees::AXNode>>;
  using Outcome = std::variant<Windows, SnapshotError>;
  // An outcome's trees as values (or its error): for what changes trees
  // (scrubbing them) or holds two reads against each other.
  using Copied = std::variant<std::vector<trees::AXNode>, SnapshotError>;
  static Copied copied(const Outcome& outcome);

  // What a snapshot reaches the system through.
  struct Environment {
    platform::Platform& platform;
    TreeSwitch& treeSwitch;
    AppSignature::Checked& signatures;
    std::filesystem::path home;  // where browser profiles live
  };

  AXSnapshotter(int64_t nodeBudget, Environment environment);

  // A page some element of which could not be read (it did not answer, or
  // was gone) is passed over, and so is a page its browser is still loading;
  // with `acceptUnfinished` both are read as they are, and the trace tells
  // which windows were not read whole. A read during which the application
  // ended, or stopped answering, ends as it would have begun without it.
  Outcome snapshot(const std::string& bundleID, const PageFilter* page = nullptr, const PlanFactory* plan = nullptr,
                   SnapshotTrace* trace = nullptr, bool acceptUnfinished = false) const;
  // The address of the page a window shows: the one the system says it
  // shows, else the first web page in it (24 levels deep at most).
  std::optional<std::string> pageURL(const AXElement& window) const;

  // Content elements, read with one multiple-attribute request each.
  class Live {
   public:
    using Element = AXElement;
    // `sealed`: what walks made of elements the system says are fixed, kept
    // between reads; none: everything is read.
    explicit Live(platform::Accessibility& ax, trees::SealedSubtrees* sealed = nullptr) : ax_(ax), sealed_(sealed) {}
    // At most `longestList` children: the walk never visits more.
    trees::ElementValues<Element> full(const Element& e, size_t longestList);
    trees::ElementValues<Element> addresses(const Element& e, size_t longestList);
    // Elements read so far whose values could not all be read now.
    size_t failed() const { return failed_; }
    std::optional<uint64_t> seal(const Element& e) {
      return sealed_ ? ax_.sealed(e) : std::nullopt;
    }
    std::shared_ptr<const trees::SealedSubtrees::Subtree> made(uint64_t seal, bool insidePage) {
      return sealed_ ? sealed_->find(seal, insidePage) : nullptr;
    }
    void keepMade(uint64_t seal, bool insidePage, std::shared_ptr<const trees::SealedSubtrees::Subtree> subtree) {
      if (sealed_) sealed_->keep(seal, insidePage, std::move(subtree));
    }

   private:
    platform::Accessibility& ax_;
    trees::SealedSubtrees* sealed_;
    size_t failed_ = 0;
  };

  // Window controls, for private-window screening.
  class LiveControls {
   public:
    using Element = AXElement;
    explicit LiveControls(platform::Accessibility& ax) : ax_(ax) {}
    browsers::ControlValues<Element> control(const Element& e, size_t longestList);
    size_t failed() const { return failed_; }

   private:
    platform::Accessibility& ax_;
    size_t failed_ = 0;
  };

  // The attribute lists, built once.
  static const std::vector<std::string>& attributes();
  static const std::vector<std::string>& childrenOnly();
  static const std::vector<std::string>& pageOnly();
  static const std::vector<std::string>& pageAddressOnly();
  static const std::vector<std::string>& controls();
  static const std::vector<std::string>& addressesOnly();

 private:
  struct WindowList {
    std::vector<AXElement> windows;
    int32_t error;
  };
  // A window's page as found: its address, whether its browser is still
  // loading it, and whether something on the way could not be read now.
  struct FoundPage {
    std::optional<std::string> url;
    bool busy = false;
    bool failed = false;
  };
  // The target of one read: its rows, the vendor's process, its element and
  // language, looked up once.
  std::variant<Target, SnapshotError> resolve(const std::string& bundleID) const;
  WindowList windowList(const AXElement& app) const;
  // `failed` is set when a read on the way could not be made now.
  std::optional<std::vector<std::string>> menuTitles(const AXElement& app, bool& failed) const;
  // `again`: the look after a walk, which needs the address alone (not
  // whether the page is still loading).
  FoundPage findPage(const AXElement& window, bool again = false) const;
  // The first web page among a window's elements.
  FoundPage searchedPage(const AXElement& window) const;
  // Whether the page a walked window tree holds is the page judged.
  bool walkedPageIs(const AXElement& window, const trees::AXNode& tree, const std::optional<std::string>& judged,
                    bool& failed) const;
  // After a read in which something could not be read: why the application
  // cannot be read any more (trust withdrawn, the process gone, its windows
  // no longer answering), or nothing when it still can.
  std::optional<SnapshotError> lookAgain(const Target& target, const std::string& bundleID) const;

  int64_t nodeBudget_;
  Environment env_;
  // Shared by every read of this snapshotter, whatever its thread.
  std::unique_ptr<trees::SealedSubtrees> sealed_ = std::make_unique<trees::SealedSubtrees>();
  std::unique_ptr<trees::WalkedTrees> walked_ = std::make_unique<trees::WalkedTrees>();
};

// The values of one element for a list of attributes: one request, or single
// reads when the platform's answer is unusable.
struct ElementRead {
  std::vector<std::optional<platform::AXValue>> values;  // one per name; absent where not read
  // Some value could not be read now (the element is gone, its application
  // did not answer, any other failure), rather than the element having none.
  bool failed = false;
};
ElementRead elementValues(platform::Accessibility& ax, const platform::AXElement& e,
                          const std::vector<std::string>& names, size_t longestList = SIZE_MAX);
// The text of a value: a non-empty text, or a number in decimal.
std::optional<std::string> valueText(const std::optional<platform::AXValue>& v);

}  // namespace zel::snapshot
