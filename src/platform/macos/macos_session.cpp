#include "platform/macos/macos_session.h"

#include <ApplicationServices/ApplicationServices.h>

#include "platform/macos/cf_ref.h"

namespace zel::platform::macos {

namespace {
// More displays than any Mac drives.
constexpr uint32_t mostDisplays = 64;
}  // namespace

std::optional<bool> MacSession::screenLockFlag() {
  CFRef<CFDictionaryRef> session = CFRef<CFDictionaryRef>::adopt(CGSessionCopyCurrentDictionary());
  if (!session) return std::nullopt;
  CFTypeRef flag = CFDictionaryGetValue(session.get(), CFSTR("CGSSessionScreenIsLocked"));
  return flag && CFGetTypeID(flag) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(flag));
}

std::vector<bool> MacSession::displaysAsleep() {
  CGDirectDisplayID displays[mostDisplays];
  uint32_t count = 0;
  if (CGGetOnlineDisplayList(mostDisplays, displays, &count) != kCGErrorSuccess) return {};
  std::vector<bool> out;
  for (uint32_t i = 0; i < count && i < mostDisplays; ++i) out.push_back(CGDisplayIsAsleep(displays[i]) != 0);
  return out;
}

double MacSession::idleSeconds() {
  return CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateCombinedSessionState, kCGAnyInputEventType);
}

}  // namespace zel::platform::macos
