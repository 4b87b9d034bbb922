#include "platform/macos/macos_values.h"

#include <string>

#include "platform/macos/cf_ref.h"

namespace zel::platform::macos {

namespace {

// An element of another application: the handle the library copies around.
struct MacElement final : AXElementHandle {
  explicit MacElement(CFRef<AXUIElementRef> r) : ref(std::move(r)) {}
  const CFRef<AXUIElementRef> ref;
};

}  // namespace

std::optional<std::string> textOf(CFTypeRef value) {
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return std::nullopt;
  const auto s = static_cast<CFStringRef>(value);
  if (const char* direct = CFStringGetCStringPtr(s, kCFStringEncodingUTF8)) return std::string(direct);
  const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8);
  if (size < 0) return std::nullopt;
  std::string out(static_cast<size_t>(size) + 1, '\0');
  if (!CFStringGetCString(s, out.data(), size + 1, kCFStringEncodingUTF8)) return std::nullopt;
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

CFStringRef createString(const std::string& text) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                 static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

AXValue valueOf(CFTypeRef value) {
  if (!value) return {};
  const CFTypeID type = CFGetTypeID(value);
  if (type == AXUIElementGetTypeID())
    return AXValue::ofElement(
        std::make_shared<MacElement>(CFRef<AXUIElementRef>::retain(static_cast<AXUIElementRef>(value))));
  if (type == CFStringGetTypeID()) {
    auto text = textOf(value);
    return text ? AXValue::ofText(std::move(*text)) : AXValue{};
  }
  if (type == CFArrayGetTypeID()) {
    const auto list = static_cast<CFArrayRef>(value);
    AXValue out = AXValue::ofList();
    const CFIndex n = CFArrayGetCount(list);
    out.items.reserve(static_cast<size_t>(n));
    for (CFIndex i = 0; i < n; ++i) out.items.push_back(valueOf(CFArrayGetValueAtIndex(list, i)));
    return out;
  }
  if (type == CFBooleanGetTypeID()) return AXValue::ofBoolean(CFBooleanGetValue(static_cast<CFBooleanRef>(value)));
  if (type == CFNumberGetTypeID()) {
    const auto number = numberOf(static_cast<CFNumberRef>(value));
    if (const double* real = std::get_if<double>(&number)) return AXValue::ofReal(*real);
    return AXValue::ofInteger(std::get<int64_t>(number));
  }
  if (type == CFURLGetTypeID()) {
    CFRef<CFURLRef> absolute = CFRef<CFURLRef>::adopt(CFURLCopyAbsoluteURL(static_cast<CFURLRef>(value)));
    auto text = absolute ? textOf(CFURLGetString(absolute.get())) : std::nullopt;
    return text ? AXValue::ofURL(std::move(*text)) : AXValue{};
  }
  // A read of several attributes puts null, or an error value, where one
  // could not be read.
  if (type == CFNullGetTypeID()) return AXValue::placeholder(kAXErrorNoValue);
  if (type == AXValueGetTypeID() && AXValueGetType(static_cast<AXValueRef>(value)) == kAXValueAXErrorType) {
    AXError error = kAXErrorFailure;
    AXValueGetValue(static_cast<AXValueRef>(value), kAXValueAXErrorType, &error);
    return AXValue::placeholder(error);
  }
  return {};
}

std::variant<int64_t, double> numberOf(CFNumberRef number) {
  if (CFNumberIsFloatType(number)) {
    double real = 0;
    CFNumberGetValue(number, kCFNumberDoubleType, &real);
    return real;
  }
  int64_t integer = 0;
  CFNumberGetValue(number, kCFNumberSInt64Type, &integer);
  return integer;
}

AXUIElementRef elementRef(const AXElement& element) {
  const auto* e = dynamic_cast<const MacElement*>(element.get());
  return e ? e->ref.get() : nullptr;
}

}  // namespace zel::platform::macos
