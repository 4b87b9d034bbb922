#include "platform/macos/macos_workspace.h"

#include "platform/macos/app_kit.h"

namespace zel::platform::macos {

std::optional<std::string> MacWorkspace::frontBundleID() { return appkit::frontmostBundleID(); }

std::vector<RunningApp> MacWorkspace::runningApps(const std::string& bundleID) {
  return appkit::runningApplications(bundleID);
}

}  // namespace zel::platform::macos
