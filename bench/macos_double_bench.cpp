// The macOS backend's reads through the double of the macOS interfaces, on
// generated chat windows of about 7,500 and 60,000 elements: requests that
// would cross to the application per element read, and the reading
// process's CPU per element beside the simulated platform's reading the same
// desktop. Built with -DZEL_AX_MACOS_DOUBLE=ON:
//
//   build/<dir>/bench/macos_double_bench [READS]

#include <stdlib.h>
#include <time.h>
#include <zel_double.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/macos/macos_accessibility.h"
#include "platform/simulated/simulated_platform.h"
#include "snapshot/snapshotter.h"
#include "support/platform_with.h"
#include "support/trees.h"

namespace {

using namespace zel;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class MacPlatform final : public test::PlatformWith {
 public:
  explicit MacPlatform(platform::Platform& inner) : PlatformWith(inner, ax_) {}

 private:
  platform::macos::MacAccessibility ax_;
};

struct Figures {
  double cpuPerElement = 0;  // seconds
  double requestsPerElement = 0;
  size_t elements = 0;
};

Figures reads(platform::Platform& p, int count) {
  snapshot::TreeSwitch treeSwitch(
      p.accessibility(), snapshot::TreeSwitch::Functions{{}, {}, [](const platform::AXElement&, double) { return true; }, {}},
      limits.nodeBudget);
  snapshot::AppSignature::Checked signatures(
      [&p](platform::Pid pid, const browsers::KnownApp& app) {
        return snapshot::AppSignature::verdict(p.codeSigning(), pid, app);
      },
      [] { return Date{0}; }, [](const std::string&) {});
  snapshot::AXSnapshotter snapshotter(limits.nodeBudget,
                                      snapshot::AXSnapshotter::Environment{p, treeSwitch, signatures, "/nonexistent"});
  Figures f;
  const uint64_t requests = zel_double_requests();
  const double started = cpuSeconds();
  for (int i = 0; i < count; ++i) {
    auto outcome = snapshotter.snapshot("com.anthropic.claudefordesktop");
    for (const auto& tree : std::get<snapshot::AXSnapshotter::Windows>(outcome)) f.elements += tree->preorder().size();
  }
  f.cpuPerElement = (cpuSeconds() - started) / static_cast<double>(f.elements);
  f.requestsPerElement = static_cast<double>(zel_double_requests() - requests) / static_cast<double>(f.elements);
  treeSwitch.disableAll();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 5;
  const auto dir = std::filesystem::temp_directory_path() / ("zel-macos-double-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "desktop.json";
  setenv("ZEL_AX_DOUBLE_DESKTOP", path.c_str(), 1);
  std::printf("%-10s %10s %12s %14s %16s %8s\n", "elements", "reads", "requests/el", "mac CPU µs/el",
              "simulated µs/el", "ratio");
  for (size_t size : {size_t{7500}, size_t{60000}}) {
    std::string window;
    test::syntheticWindow(size).appendJSON(window);
    const std::string desktop =
        R"({"apps":[{"bundleID":"com.anthropic.claudefordesktop","pid":7,"windows":[)" + window + "]}]}";
    std::ofstream(dir / "next.json") << desktop;
    std::filesystem::rename(dir / "next.json", path);
    zel_double_reload();
    auto loaded = platform::Desktop::decode(desktop);
    platform::SimulatedPlatform simulated(std::move(loaded.value()));
    MacPlatform mac(simulated);
    const Figures m = reads(mac, count);
    const Figures s = reads(simulated, count);
    std::printf("%-10zu %10d %12.3f %14.2f %16.2f %8.2f\n", m.elements / static_cast<size_t>(count), count,
                m.requestsPerElement, m.cpuPerElement * 1e6, s.cpuPerElement * 1e6, m.cpuPerElement / s.cpuPerElement);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
