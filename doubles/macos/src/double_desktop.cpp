#include "double_desktop.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/simulated/simulated_platform.h"
#include "zel_double.h"

namespace zel::doubles {

namespace {

// At exit, what the process left of the double's objects, appended as one
// JSON line to the file named by ZEL_AX_DOUBLE_COUNTS: a test of the
// whole program fails on a release too many, or on objects a one-shot
// command left alive.
void countAtExit() {
  const char* file = std::getenv("ZEL_AX_DOUBLE_COUNTS");
  if (!file || !*file) return;
  if (FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "{\"live\":%ld,\"overReleases\":%ld}\n", zel_double_live_objects(), zel_double_over_releases());
    std::fclose(f);
  }
}

struct Double {
  Double() {
    // The agent leaves with quick_exit, under live threads.
    std::atexit(&countAtExit);
    std::at_quick_exit(&countAtExit);
    const char* path = std::getenv("ZEL_AX_DOUBLE_DESKTOP");
    if (!path || !*path) return;
    std::optional<std::string> journal;
    if (const char* j = std::getenv("ZEL_AX_DOUBLE_JOURNAL"); j && *j) journal = j;
    std::string error;
    desktop = platform::SimulatedPlatform::open(path, journal, error);
  }
  std::unique_ptr<platform::Platform> desktop;
  std::atomic<uint64_t> requests{0};
  std::mutex lock;  // guards the member below
  std::map<int32_t, double> timeouts;  // by process id
};

// The timeout of a request when nobody set one, as on a Mac.
constexpr double defaultTimeout = 6.0;

Double& theDouble() {
  static Double* d = new Double;  // outlives the statics of whoever calls it last
  return *d;
}

}  // namespace

platform::Platform* desktop() { return theDouble().desktop.get(); }
void countRequest() { ++theDouble().requests; }
uint64_t requests() { return theDouble().requests.load(); }

void setMessagingTimeout(int32_t pid, double seconds) {
  Double& d = theDouble();
  std::lock_guard g(d.lock);
  if (seconds > 0) d.timeouts[pid] = seconds;
  else d.timeouts.erase(pid);
}

bool waitedOut(int32_t pid) {
  auto* desktop = dynamic_cast<platform::SimulatedPlatform*>(theDouble().desktop.get());
  if (!desktop || !desktop->hangs(pid)) return false;
  double seconds = defaultTimeout;
  {
    Double& d = theDouble();
    std::lock_guard g(d.lock);
    if (auto it = d.timeouts.find(pid); it != d.timeouts.end()) seconds = it->second;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return true;
}

void reload() {
  if (auto* d = dynamic_cast<platform::SimulatedPlatform*>(theDouble().desktop.get())) d->reload();
}

}  // namespace zel::doubles
