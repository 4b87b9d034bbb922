#pragma once
// The system log over the unified logging system.

#include "platform/system_log.h"

namespace zel::platform::macos {

class MacSystemLog final : public SystemLog {
 public:
  void write(const std::string& line) override;
};

}  // namespace zel::platform::macos
