#include "double_desktop.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/simulated/simulated_platform.h"

namespace zel::doubles {

namespace {

struct Double {
  Double() {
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
