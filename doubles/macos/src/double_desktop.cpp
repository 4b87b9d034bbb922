#include "double_desktop.h"

#include <atomic>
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
    std::atexit(&countAtExit);
    const char* path = std::getenv("ZEL_AX_DOUBLE_DESKTOP");
    if (!path || !*path) return;
    std::optional<std::string> journal;
    if (const char* j = std::getenv("ZEL_AX_DOUBLE_JOURNAL"); j && *j) journal = j;
    std::string error;
    desktop = platform::SimulatedPlatform::open(path, journal, error);
  }
  std::unique_ptr<platform::Platform> desktop;
  std::atomic<uint64_t> requests{0};
};

Double& theDouble() {
  static Double* d = new Double;  // outlives the statics of whoever calls it last
  return *d;
}

}  // namespace

platform::Platform* desktop() { return theDouble().desktop.get(); }
void countRequest() { ++theDouble().requests; }
uint64_t requests() { return theDouble().requests.load(); }

void reload() {
  if (auto* d = dynamic_cast<platform::SimulatedPlatform*>(theDouble().desktop.get())) d->reload();
}

}  // namespace zel::doubles
