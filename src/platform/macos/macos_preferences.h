#pragma once
// Other applications' preferences over CFPreferences, as stored: a property
// list turned into JSON by kind (lists, dictionaries, texts, numbers,
// booleans); what JSON cannot hold is left out.

#include <CoreFoundation/CoreFoundation.h>

#include "platform/preferences.h"

namespace zel::platform::macos {

class MacPreferences final : public Preferences {
 public:
  std::optional<nlohmann::json> appleLanguages(const std::string& bundleID, Pid pid) override;
};

// A property list (borrowed) as JSON; none for what JSON cannot hold.
std::optional<nlohmann::json> jsonOf(CFTypeRef value, int depth = 0);

}  // namespace zel::platform::macos
