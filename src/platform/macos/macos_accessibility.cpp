#include "platform/macos/macos_accessibility.h"

#include <ApplicationServices/ApplicationServices.h>

#include <vector>

#include "platform/macos/cf_ref.h"
#include "platform/macos/macos_values.h"

namespace zel::platform::macos {

namespace {

// Different lists of names a process asks: a handful, unless something
// asks names of its own making.
constexpr size_t mostNameLists = 64;

// The attribute names of a request, as one list of strings.
CFRef<CFArrayRef> namesArray(const std::vector<std::string>& names) {
  std::vector<CFRef<CFStringRef>> strings;
  std::vector<const void*> refs;
  strings.reserve(names.size());
  for (const auto& name : names) {
    strings.push_back(CFRef<CFStringRef>::adopt(createString(name)));
    refs.push_back(strings.back().get());
  }
  return CFRef<CFArrayRef>::adopt(
      CFArrayCreate(kCFAllocatorDefault, refs.data(), static_cast<CFIndex>(refs.size()), &kCFTypeArrayCallBacks));
}

void cut(AXValue& v, size_t longestList) {
  if (v.kind == AXValue::Kind::list && v.items.size() > longestList) v.items.resize(longestList);
}

}  // namespace

struct MacAccessibility::Names {
  CFRef<CFArrayRef> array;
};

MacAccessibility::MacAccessibility() = default;
MacAccessibility::~MacAccessibility() = default;

std::shared_ptr<const MacAccessibility::Names> MacAccessibility::namesFor(const std::vector<std::string>& names) {
  {
    std::lock_guard g(lock_);
    if (auto it = names_.find(names); it != names_.end()) return it->second;
  }
  auto made = std::make_shared<Names>(Names{namesArray(names)});
  std::lock_guard g(lock_);
  if (names_.size() >= mostNameLists) names_.clear();
  names_[names] = made;
  return made;
}

bool MacAccessibility::isTrusted() { return AXIsProcessTrusted(); }

AXElement MacAccessibility::application(Pid pid) {
  CFRef<AXUIElementRef> app = CFRef<AXUIElementRef>::adopt(AXUIElementCreateApplication(pid));
  // valueOf keeps a reference of its own; this one goes at the end of scope.
  return valueOf(app.get()).element;
}

void MacAccessibility::setMessagingTimeout(const AXElement& element, double seconds) {
  if (AXUIElementRef e = elementRef(element)) AXUIElementSetMessagingTimeout(e, static_cast<float>(seconds));
}

AXRead MacAccessibility::attribute(const AXElement& element, const std::string& name) {
  AXUIElementRef e = elementRef(element);
  if (!e) return {kAXErrorInvalidUIElement, {}};
  CFRef<CFStringRef> attribute = CFRef<CFStringRef>::adopt(createString(name));
  CFRef<CFTypeRef> value;
  const AXError error = AXUIElementCopyAttributeValue(e, attribute.get(), value.outType());
  if (error != kAXErrorSuccess) return {error, {}};
  return {kAXErrorSuccess, valueOf(value.get())};
}

AXMultiRead MacAccessibility::attributes(const AXElement& element, const std::vector<std::string>& names,
                                         size_t longestList) {
  AXUIElementRef e = elementRef(element);
  if (!e) return {kAXErrorInvalidUIElement, {}};
  const auto asked = namesFor(names);
  CFRef<CFArrayRef> values;
  const AXError error = AXUIElementCopyMultipleAttributeValues(e, asked->array.get(), 0, values.out());
  if (error != kAXErrorSuccess) return {error, {}};
  AXMultiRead out;
  const CFIndex n = CFArrayGetCount(values.get());
  out.values.reserve(static_cast<size_t>(n));
  for (CFIndex i = 0; i < n; ++i) {
    AXValue v = valueOf(CFArrayGetValueAtIndex(values.get(), i));
    cut(v, longestList);
    out.values.push_back(std::move(v));
  }
  return out;
}

void MacAccessibility::setBoolean(const AXElement& application, const std::string& name, bool value) {
  AXUIElementRef e = elementRef(application);
  if (!e) return;
  CFRef<CFStringRef> attribute = CFRef<CFStringRef>::adopt(createString(name));
  AXUIElementSetAttributeValue(e, attribute.get(), value ? kCFBooleanTrue : kCFBooleanFalse);
}

bool MacAccessibility::equal(const AXElement& a, const AXElement& b) {
  AXUIElementRef x = elementRef(a);
  AXUIElementRef y = elementRef(b);
  return x && y && CFEqual(x, y);
}

}  // namespace zel::platform::macos
