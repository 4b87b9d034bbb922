#include "platform/macos/macos_system_log.h"

#include <os/log.h>

namespace zel::platform::macos {

// Public: the line names only a log code and a bundle identifier.
void MacSystemLog::write(const std::string& line) {
  os_log_with_type(OS_LOG_DEFAULT, OS_LOG_TYPE_DEFAULT, "%{public}s", line.c_str());
}

}  // namespace zel::platform::macos
