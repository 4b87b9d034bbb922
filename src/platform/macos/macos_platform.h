#pragma once
// The macOS backend: everything the agent asks of the system, over its own
// interfaces.

#include <memory>
#include <string>

#include "platform/platform.h"

namespace zel::platform::macos {

std::unique_ptr<Platform> openMacPlatform();

}  // namespace zel::platform::macos
