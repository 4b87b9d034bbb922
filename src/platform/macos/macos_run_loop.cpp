#include "platform/macos/macos_run_loop.h"

#include <CoreFoundation/CoreFoundation.h>

#include "platform/macos/app_kit.h"

namespace zel::platform::macos {

namespace {

void distributed(CFNotificationCenterRef, void* observer, CFNotificationName name, const void*, CFDictionaryRef) {
  const auto& deliver = *static_cast<const std::function<void(SystemEvent)>*>(observer);
  if (CFEqual(name, CFSTR("com.apple.screenIsLocked"))) deliver(SystemEvent::screenLocked);
  else if (CFEqual(name, CFSTR("com.apple.screenIsUnlocked"))) deliver(SystemEvent::screenUnlocked);
}

}  // namespace

void MacRunLoop::run(const std::function<void(SystemEvent)>& deliver) {
  {
    std::lock_guard g(lock_);
    if (stopping_) return;
    loop_ = CFRunLoopGetCurrent();
  }
  appkit::WorkspaceObserver workspace(deliver);
  CFNotificationCenterRef center = CFNotificationCenterGetDistributedCenter();
  // The observer is the delivery function itself: it outlives the registration.
  void* observer = const_cast<std::function<void(SystemEvent)>*>(&deliver);
  CFNotificationCenterAddObserver(center, observer, &distributed, CFSTR("com.apple.screenIsLocked"), nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  CFNotificationCenterAddObserver(center, observer, &distributed, CFSTR("com.apple.screenIsUnlocked"), nullptr,
                                  CFNotificationSuspensionBehaviorDeliverImmediately);
  while (true) {
    {
      std::lock_guard g(lock_);
      if (stopping_) break;
    }
    // A run loop with nothing to wait on returns at once: then there is
    // nothing to deliver, and only a stop is waited for.
    if (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1e10, false) == kCFRunLoopRunFinished) {
      std::unique_lock g(lock_);
      stopped_.wait(g, [this] { return stopping_; });
    }
  }
  CFNotificationCenterRemoveEveryObserver(center, observer);
  std::lock_guard g(lock_);
  loop_ = nullptr;
}

void MacRunLoop::stop() {
  void* loop;
  {
    std::lock_guard g(lock_);
    stopping_ = true;
    loop = loop_;
  }
  stopped_.notify_all();
  // A stop before the loop runs makes its next run return at once.
  if (loop) CFRunLoopStop(static_cast<CFRunLoopRef>(loop));
}

}  // namespace zel::platform::macos
