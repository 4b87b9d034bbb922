// The double's main run loop: it runs the desktop's own loop, which posts
// what a change of the desktop file makes a Mac post, and hands each
// notification to whoever observes it: the screen lock's to the
// distributed center's observers, the workspace's to AppKit's (app_kit.cpp).

#include <CoreFoundation/CoreFoundation.h>

#include <mutex>
#include <string>
#include <vector>

#include "double_desktop.h"
#include "workspace_events.h"

struct __CFRunLoop {};
struct __CFNotificationCenter {};

namespace {

__CFRunLoop mainLoop;
__CFNotificationCenter distributedCenter;

struct Observer {
  const void* observer;
  CFNotificationCallback callback;
  std::string name;
};

struct Loop {
  std::mutex lock;  // guards the members below; never held across a callback
  bool stopped = false;  // a stop not yet taken by a run
  std::vector<Observer> observers;
};

Loop& loop() {
  static Loop* l = new Loop;
  return *l;
}

void post(const char* name) {
  std::vector<Observer> observers;
  {
    std::lock_guard g(loop().lock);
    observers = loop().observers;
  }
  CFStringRef n = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
  for (const Observer& o : observers)
    if (o.name == name) o.callback(&distributedCenter, const_cast<void*>(o.observer), n, nullptr, nullptr);
  CFRelease(n);
}

void deliver(zel::platform::SystemEvent e) {
  using zel::platform::SystemEvent;
  if (e == SystemEvent::screenLocked) post("com.apple.screenIsLocked");
  else if (e == SystemEvent::screenUnlocked) post("com.apple.screenIsUnlocked");
  else zel::doubles::workspaceEvent(e);
}

}  // namespace

extern "C" {

const CFRunLoopMode kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");

CFRunLoopRef CFRunLoopGetCurrent(void) { return &mainLoop; }
CFRunLoopRef CFRunLoopGetMain(void) { return &mainLoop; }

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode, CFTimeInterval, Boolean) {
  {
    std::lock_guard g(loop().lock);
    if (loop().stopped) {
      loop().stopped = false;
      return kCFRunLoopRunStopped;
    }
  }
  zel::platform::Platform* d = zel::doubles::desktop();
  if (!d) return kCFRunLoopRunFinished;
  d->runLoop().run(&deliver);
  std::lock_guard g(loop().lock);
  loop().stopped = false;
  return kCFRunLoopRunStopped;
}

void CFRunLoopStop(CFRunLoopRef) {
  {
    std::lock_guard g(loop().lock);
    loop().stopped = true;
  }
  if (zel::platform::Platform* d = zel::doubles::desktop()) d->runLoop().stop();
}

CFNotificationCenterRef CFNotificationCenterGetDistributedCenter(void) { return &distributedCenter; }

void CFNotificationCenterAddObserver(CFNotificationCenterRef, const void* observer, CFNotificationCallback callBack,
                                     CFStringRef name, const void*, CFNotificationSuspensionBehavior) {
  if (!callBack || !name || CFGetTypeID(name) != CFStringGetTypeID()) return;
  char text[256];
  if (!CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8)) return;
  std::lock_guard g(loop().lock);
  loop().observers.push_back({observer, callBack, text});
}

void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef, const void* observer) {
  std::lock_guard g(loop().lock);
  std::erase_if(loop().observers, [&](const Observer& o) { return o.observer == observer; });
}

}  // extern "C"
