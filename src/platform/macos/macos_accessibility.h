#pragma once
// The accessibility interface over macOS's own (ApplicationServices' AX
// calls): elements are AXUIElementRefs, values CoreFoundation objects turned
// into the library's by kind. The vocabulary is the system's own, so nothing
// is translated.
//
// Threads: the AX calls may be made from any thread; an element is shared
// between threads only read-only, as the interface promises.

#include <map>
#include <memory>
#include <mutex>

#include "platform/accessibility.h"
#include "platform/macos/macos_values.h"

namespace zel::platform::macos {

class MacAccessibility final : public Accessibility {
 public:
  MacAccessibility();
  ~MacAccessibility() override;

  // Never prompts for the permission.
  bool isTrusted() override;
  AXElement application(Pid pid) override;
  void setMessagingTimeout(const AXElement& element, double seconds) override;
  AXRead attribute(const AXElement& element, const std::string& name) override;
  // One request for every name, without stopping at a failed one. A list
  // longer than `longestList` is cut to its first items; a child list too
  // long to come in one answer is asked in ranged pieces of its first items.
  AXMultiRead attributes(const AXElement& element, const std::vector<std::string>& names,
                         size_t longestList = SIZE_MAX) override;
  void setBoolean(const AXElement& application, const std::string& name, bool value) override;
  bool equal(const AXElement& a, const AXElement& b) override;

 private:
  struct Names;
  // The list of attribute names of a read, made once per list: every
  // element of a walk is asked the same names.
  std::shared_ptr<const Names> namesFor(const std::vector<std::string>& names);
  // The one request of `attributes`, its lists cut.
  AXMultiRead together(AXUIElementRef e, const std::vector<std::string>& names, size_t longestList);

  std::mutex lock_;  // guards the member below; never held across a call into the system
  std::map<std::vector<std::string>, std::shared_ptr<const Names>> names_;
};

}  // namespace zel::platform::macos
