#pragma once
// Text in and out of the double's strings, for the double's own code.

#include <CoreFoundation/CoreFoundation.h>

#include <optional>
#include <string>

namespace zel::doubles {

// The UTF-8 text of a string; none for anything else.
std::optional<std::string> textOf(CFStringRef s);
// A new string of UTF-8 text, owned by the caller.
CFStringRef createString(const std::string& text);

}  // namespace zel::doubles
