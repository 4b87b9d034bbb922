#include "platform/macos/macos_accessibility.h"

#include <ApplicationServices/ApplicationServices.h>

#include <algorithm>
#include <vector>

#include "base/ax_vocabulary.h"
#include "base/limits.h"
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

// Items kept of a list the caller asked at most `longestList` of.
size_t keptOf(size_t longestList) { return std::min(longestList, limits.macListItems); }

void cut(AXValue& v, size_t longestList) {
  const size_t most = keptOf(longestList);
  if (v.kind == AXValue::Kind::list && v.items.size() > most) v.items.resize(most);
}

// The first `longestList` items of a list attribute, asked in ranged
// pieces: an application builds and sends only what is asked.
AXError rangedList(AXUIElementRef e, const std::string& name, size_t longestList, AXValue& out) {
  CFRef<CFStringRef> attribute = CFRef<CFStringRef>::adopt(createString(name));
  out = AXValue::ofList();
  const size_t most = keptOf(longestList);
  while (out.items.size() < most) {
    const size_t asked = std::min(limits.macListPiece, most - out.items.size());
    CFRef<CFArrayRef> piece;
    const AXError error = AXUIElementCopyAttributeValues(e, attribute.get(), static_cast<CFIndex>(out.items.size()),
                                                         static_cast<CFIndex>(asked), piece.out());
    if (error != kAXErrorSuccess) return error;
    const CFIndex n = CFArrayGetCount(piece.get());
    for (CFIndex i = 0; i < n && out.items.size() < most; ++i)
      out.items.push_back(valueOf(CFArrayGetValueAtIndex(piece.get(), i)));
    if (n <= 0 || static_cast<size_t>(n) < asked) break;  // the list ended
  }
  return kAXErrorSuccess;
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
  AXMultiRead out = together(e, names, longestList);
  if (out.error != kAXErrorCannotComplete) return out;
  // A child list too long to come whole in one answer fails the request as
  // an application that does not answer does. The children are asked again
  // in ranged pieces, then the rest without them; an application that does
  // not answer fails the first piece too, after one more timeout.
  const auto at = std::find(names.begin(), names.end(), std::string(AX::Children));
  if (at == names.end()) return out;
  AXValue children;
  if (const AXError error = rangedList(e, *at, longestList, children); error != kAXErrorSuccess) return {error, {}};
  std::vector<std::string> rest(names.begin(), at);
  rest.insert(rest.end(), at + 1, names.end());
  out = rest.empty() ? AXMultiRead{} : together(e, rest, longestList);
  if (out.error != kAXErrorSuccess) return out;
  out.values.insert(out.values.begin() + (at - names.begin()), std::move(children));
  return out;
}

AXMultiRead MacAccessibility::together(AXUIElementRef e, const std::vector<std::string>& names, size_t longestList) {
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
