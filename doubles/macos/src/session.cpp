// The double's window server session (lock, displays, idle time) and other
// applications' preferences, answered from the desktop file as the
// simulated platform answers them, in CoreFoundation's values.

#include <ApplicationServices/ApplicationServices.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cf_text.h"
#include "double_desktop.h"

namespace {

// A preference as a property list, owned by the caller; null has no value.
CFPropertyListRef created(const nlohmann::json& j) {
  if (j.is_string()) return zel::doubles::createString(j.get<std::string>());
  if (j.is_boolean()) return CFRetain(j.get<bool>() ? kCFBooleanTrue : kCFBooleanFalse);
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    const int64_t v = j.get<int64_t>();
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &v);
  }
  if (j.is_number()) {
    const double v = j.get<double>();
    return CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &v);
  }
  std::vector<CFTypeRef> keys, values;
  if (j.is_array()) {
    for (const auto& item : j)
      if (CFTypeRef v = created(item)) values.push_back(v);
    CFArrayRef out = CFArrayCreate(kCFAllocatorDefault, values.data(), static_cast<CFIndex>(values.size()),
                                   &kCFTypeArrayCallBacks);
    for (CFTypeRef v : values) CFRelease(v);
    return out;
  }
  if (j.is_object()) {
    for (const auto& [k, item] : j.items())
      if (CFTypeRef v = created(item)) {
        keys.push_back(zel::doubles::createString(k));
        values.push_back(v);
      }
    CFDictionaryRef out = CFDictionaryCreate(kCFAllocatorDefault, keys.data(), values.data(),
                                             static_cast<CFIndex>(keys.size()), &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks);
    for (CFTypeRef k : keys) CFRelease(k);
    for (CFTypeRef v : values) CFRelease(v);
    return out;
  }
  return nullptr;
}

}  // namespace

extern "C" {

CFDictionaryRef CGSessionCopyCurrentDictionary(void) {
  zel::platform::Platform* d = zel::doubles::desktop();
  const std::optional<bool> locked = d ? d->session().screenLockFlag() : std::nullopt;
  if (!locked) return nullptr;
  // An unlocked session leaves the key out, as a session that never locked does.
  const void* key = CFSTR("CGSSessionScreenIsLocked");
  const void* value = kCFBooleanTrue;
  return CFDictionaryCreate(kCFAllocatorDefault, &key, &value, *locked ? 1 : 0, &kCFTypeDictionaryKeyCallBacks,
                            &kCFTypeDictionaryValueCallBacks);
}

CGError CGGetOnlineDisplayList(uint32_t maxDisplays, CGDirectDisplayID* onlineDisplays, uint32_t* displayCount) {
  zel::platform::Platform* d = zel::doubles::desktop();
  if (!d || !displayCount) return kCGErrorFailure;
  const auto asleep = d->session().displaysAsleep();
  uint32_t n = static_cast<uint32_t>(asleep.size());
  if (onlineDisplays) n = std::min(n, maxDisplays);
  for (uint32_t i = 0; onlineDisplays && i < n; ++i) onlineDisplays[i] = i + 1;
  *displayCount = n;
  return kCGErrorSuccess;
}

boolean_t CGDisplayIsAsleep(CGDirectDisplayID display) {
  zel::platform::Platform* d = zel::doubles::desktop();
  if (!d || display == 0) return false;
  const auto asleep = d->session().displaysAsleep();
  return display <= asleep.size() && asleep[display - 1];
}

CFTimeInterval CGEventSourceSecondsSinceLastEventType(CGEventSourceStateID, CGEventType) {
  zel::platform::Platform* d = zel::doubles::desktop();
  return d ? d->session().idleSeconds() : 0;
}

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) {
  zel::platform::Platform* d = zel::doubles::desktop();
  const auto name = zel::doubles::textOf(key);
  const auto app = zel::doubles::textOf(applicationID);
  if (!d || !name || !app || *name != "AppleLanguages") return nullptr;
  const auto languages = d->preferences().appleLanguages(*app, 0);
  return languages ? created(*languages) : nullptr;
}

}  // extern "C"
