#pragma once
// The workspace over AppKit (app_kit.h): the front application and the
// running applications of a bundle identifier.

#include "platform/workspace.h"

namespace zel::platform::macos {

class MacWorkspace final : public Workspace {
 public:
  std::optional<std::string> frontBundleID() override;
  std::vector<RunningApp> runningApps(const std::string& bundleID) override;
};

}  // namespace zel::platform::macos
