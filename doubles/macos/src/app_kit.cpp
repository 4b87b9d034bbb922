// The double standing in for the backend's AppKit functions (the backend's
// own C++ interface over NSWorkspace, which has no C interface): running
// applications and the front one from the desktop file, and the workspace's
// notifications as the desktop's run loop posts them.

#include "platform/macos/app_kit.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "double_desktop.h"
#include "workspace_events.h"

namespace zel::platform::macos::appkit {

namespace {

struct Observers {
  std::mutex lock;  // guards the members below; never held across a delivery
  std::map<uint64_t, std::function<void(SystemEvent)>> byID;
  uint64_t next = 0;
};

Observers& observers() {
  static Observers* o = new Observers;
  return *o;
}

}  // namespace

std::vector<RunningApp> runningApplications(const std::string& bundleID) {
  Platform* d = zel::doubles::desktop();
  return d ? d->workspace().runningApps(bundleID) : std::vector<RunningApp>{};
}

std::optional<std::string> frontmostBundleID() {
  Platform* d = zel::doubles::desktop();
  return d ? d->workspace().frontBundleID() : std::nullopt;
}

struct WorkspaceObserver::Registration {
  uint64_t id;
};

WorkspaceObserver::WorkspaceObserver(std::function<void(SystemEvent)> deliver)
    : registration_(std::make_unique<Registration>()) {
  std::lock_guard g(observers().lock);
  registration_->id = observers().next++;
  observers().byID[registration_->id] = std::move(deliver);
}

WorkspaceObserver::~WorkspaceObserver() {
  std::lock_guard g(observers().lock);
  observers().byID.erase(registration_->id);
}

}  // namespace zel::platform::macos::appkit

namespace zel::doubles {

void workspaceEvent(platform::SystemEvent e) {
  std::vector<std::function<void(platform::SystemEvent)>> deliveries;
  {
    auto& o = platform::macos::appkit::observers();
    std::lock_guard g(o.lock);
    for (const auto& [id, deliver] : o.byID) deliveries.push_back(deliver);
  }
  for (const auto& deliver : deliveries) deliver(e);
}

}  // namespace zel::doubles
