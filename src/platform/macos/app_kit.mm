// AppKit's workspace for the macOS backend: the only Objective-C++ of it
// (see app_kit.h). Compiled on a Mac only.

#include "platform/macos/app_kit.h"

#import <AppKit/AppKit.h>

namespace zel::platform::macos::appkit {

std::vector<RunningApp> runningApplications(const std::string& bundleID) {
  std::vector<RunningApp> out;
  @autoreleasepool {
    NSString* identifier = [NSString stringWithUTF8String:bundleID.c_str()];
    if (!identifier) return out;
    for (NSRunningApplication* app in [NSRunningApplication runningApplicationsWithBundleIdentifier:identifier]) {
      RunningApp running;
      running.pid = app.processIdentifier;
      // Seconds since 2001-01-01 UTC, as the library counts launch dates.
      if (NSDate* launched = app.launchDate) running.launched = launched.timeIntervalSinceReferenceDate;
      out.push_back(running);
    }
  }
  return out;
}

std::optional<std::string> frontmostBundleID() {
  @autoreleasepool {
    NSString* identifier = NSWorkspace.sharedWorkspace.frontmostApplication.bundleIdentifier;
    if (!identifier) return std::nullopt;
    return std::string(identifier.UTF8String);
  }
}

struct WorkspaceObserver::Registration {
  NSMutableArray<id<NSObject>>* tokens = [NSMutableArray array];
};

WorkspaceObserver::WorkspaceObserver(std::function<void(SystemEvent)> deliver)
    : registration_(std::make_unique<Registration>()) {
  @autoreleasepool {
    NSNotificationCenter* center = NSWorkspace.sharedWorkspace.notificationCenter;
    auto observe = [&](NSNotificationName name, SystemEvent event) {
      [registration_->tokens addObject:[center addObserverForName:name
                                                           object:nil
                                                            queue:NSOperationQueue.mainQueue
                                                       usingBlock:^(NSNotification*) {
                                                         deliver(event);
                                                       }]];
    };
    observe(NSWorkspaceDidActivateApplicationNotification, SystemEvent::appActivated);
    observe(NSWorkspaceScreensDidSleepNotification, SystemEvent::screensDidSleep);
    observe(NSWorkspaceScreensDidWakeNotification, SystemEvent::screensDidWake);
  }
}

WorkspaceObserver::~WorkspaceObserver() {
  @autoreleasepool {
    NSNotificationCenter* center = NSWorkspace.sharedWorkspace.notificationCenter;
    for (id<NSObject> token in registration_->tokens) [center removeObserver:token];
  }
}

}  // namespace zel::platform::macos::appkit
