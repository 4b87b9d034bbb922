#pragma once
// What only AppKit tells, behind a C++ interface: the running applications
// of a bundle identifier with their process ids and launch dates, the front
// application, and the workspace's notifications (an application activated,
// the screens asleep or awake). NSWorkspace and NSRunningApplication have no
// C interface, so on a Mac this is app_kit.mm, the backend's only
// Objective-C++; elsewhere the double of the macOS interfaces stands in for
// exactly these functions.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_loop.h"
#include "platform/workspace.h"

namespace zel::platform::macos::appkit {

std::vector<RunningApp> runningApplications(const std::string& bundleID);
std::optional<std::string> frontmostBundleID();

// Hands the workspace's notifications to `deliver` on the main run loop's
// thread, for as long as the observer lives.
class WorkspaceObserver {
 public:
  explicit WorkspaceObserver(std::function<void(SystemEvent)> deliver);
  ~WorkspaceObserver();
  WorkspaceObserver(const WorkspaceObserver&) = delete;
  WorkspaceObserver& operator=(const WorkspaceObserver&) = delete;

  struct Registration;

 private:
  std::unique_ptr<Registration> registration_;
};

}  // namespace zel::platform::macos::appkit
