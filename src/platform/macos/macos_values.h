#pragma once
// CoreFoundation values as the library tells values apart: each by its
// kind (element, list, text, integer, real, boolean, address), a failed
// attribute's slot of a read of several as the placeholder carrying its
// error, anything else "other".

#include <ApplicationServices/ApplicationServices.h>

#include <optional>
#include <string>
#include <variant>

#include "platform/accessibility.h"

namespace zel::platform::macos {

// The UTF-8 text of a string; none for anything else.
std::optional<std::string> textOf(CFTypeRef value);
// A string for `text`, owned by the caller.
CFStringRef createString(const std::string& text);
// `value` (borrowed) as the library's value; elements in it keep their own
// references.
AXValue valueOf(CFTypeRef value);
// A number as a whole number or, when it holds a fraction, a real one.
std::variant<int64_t, double> numberOf(CFNumberRef number);
// The element of a library value made by valueOf, or null.
AXUIElementRef elementRef(const AXElement& element);

}  // namespace zel::platform::macos
