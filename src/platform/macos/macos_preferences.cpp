#include "platform/macos/macos_preferences.h"

#include <CoreFoundation/CoreFoundation.h>

#include <vector>

#include "platform/macos/cf_ref.h"
#include "platform/macos/macos_values.h"

namespace zel::platform::macos {

namespace {
// A preference nests no deeper than this; a deeper one is hostile.
constexpr int deepest = 64;
}  // namespace

std::optional<nlohmann::json> jsonOf(CFTypeRef value, int depth) {
  if (!value || depth > deepest) return std::nullopt;
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) {
    auto text = textOf(value);
    return text ? std::optional<nlohmann::json>(*text) : std::nullopt;
  }
  if (type == CFBooleanGetTypeID()) return nlohmann::json(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0);
  if (type == CFNumberGetTypeID())
    return std::visit([](auto n) { return nlohmann::json(n); }, numberOf(static_cast<CFNumberRef>(value)));
  if (type == CFArrayGetTypeID()) {
    const auto list = static_cast<CFArrayRef>(value);
    nlohmann::json out = nlohmann::json::array();
    for (CFIndex i = 0; i < CFArrayGetCount(list); ++i)
      if (auto item = jsonOf(CFArrayGetValueAtIndex(list, i), depth + 1)) out.push_back(std::move(*item));
    return out;
  }
  if (type == CFDictionaryGetTypeID()) {
    const auto dict = static_cast<CFDictionaryRef>(value);
    const CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    nlohmann::json out = nlohmann::json::object();
    for (size_t i = 0; i < keys.size(); ++i) {
      auto key = textOf(keys[i]);
      auto item = jsonOf(values[i], depth + 1);
      if (key && item) out[*key] = std::move(*item);
    }
    return out;
  }
  return std::nullopt;
}

// macOS keeps the preference per application: any of its processes reads alike.
std::optional<nlohmann::json> MacPreferences::appleLanguages(const std::string& bundleID, Pid) {
  CFRef<CFStringRef> app = CFRef<CFStringRef>::adopt(createString(bundleID));
  CFRef<CFTypeRef> value = CFRef<CFTypeRef>::adopt(CFPreferencesCopyAppValue(CFSTR("AppleLanguages"), app.get()));
  return jsonOf(value.get());
}

}  // namespace zel::platform::macos
