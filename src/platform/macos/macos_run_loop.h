#pragma once
// The main run loop (CFRunLoop), delivering the workspace's notifications
// (through app_kit.h) and the distributed screen lock and unlock
// notifications on the thread that runs it.

#include <condition_variable>
#include <mutex>

#include "platform/run_loop.h"

namespace zel::platform::macos {

class MacRunLoop final : public RunLoop {
 public:
  void run(const std::function<void(SystemEvent)>& deliver) override;
  void stop() override;

 private:
  std::mutex lock_;  // guards the members below; never held across a call into the system
  std::condition_variable stopped_;
  bool stopping_ = false;
  void* loop_ = nullptr;  // the CFRunLoopRef being run
};

}  // namespace zel::platform::macos
