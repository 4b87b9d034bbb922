#pragma once
// The login session over the window server's C interfaces: the session
// dictionary's lock flag, the online displays and whether they sleep, the
// seconds since the user's last input.

#include "platform/session.h"

namespace zel::platform::macos {

class MacSession final : public Session {
 public:
  std::optional<bool> screenLockFlag() override;
  std::vector<bool> displaysAsleep() override;
  double idleSeconds() override;
};

}  // namespace zel::platform::macos
