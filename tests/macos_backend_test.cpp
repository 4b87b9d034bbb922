// The macOS backend's accessibility, run over the double of the macOS
// interfaces: every desktop read through it reads as the simulated platform
// reads the same file (trees, errors, what was passed over and why), with
// every CoreFoundation object released exactly once.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zel_double.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/macos/macos_accessibility.h"
#include "platform/macos/macos_code_signing.h"
#include "platform/macos/macos_platform.h"
#include "platform/macos/macos_preferences.h"
#include "platform/macos/macos_session.h"
#include "platform/macos/macos_system_log.h"
#include "platform/simulated/simulated_platform.h"
#include "snapshot/snapshotter.h"
#include "support/platform_with.h"
#include "support/temp_dir.h"

namespace zel {
using namespace zel::snapshot;
using namespace zel::browsers;
namespace {

using Json = nlohmann::json;

// The simulated desktop with its accessibility answered through the macOS
// backend (over the double, which reads the same file).
class MacPlatform final : public test::PlatformWith {
 public:
  explicit MacPlatform(platform::Platform& inner) : PlatformWith(inner, ax_) {}

 private:
  platform::macos::MacAccessibility ax_;
};

// What one read told, for comparing two platforms' reads.
struct Told final : SnapshotTrace {
  std::vector<std::string> said;
  void windowPrivate(size_t i, const std::optional<std::string>&, WindowVerdict v) override {
    said.push_back("private " + std::to_string(i) + " " + std::to_string(static_cast<int>(v)));
  }
  void pageRefused(size_t i, const std::optional<std::string>&, const std::optional<std::string>& url,
                   PageVerdict v) override {
    said.push_back("refused " + std::to_string(i) + " " + url.value_or("-") + " " + std::to_string(static_cast<int>(v)));
  }
  void walked(size_t i, int64_t n, bool spent, bool whole) override {
    said.push_back("walked " + std::to_string(i) + " " + std::to_string(n) + (spent ? " spent" : "") +
                   (whole ? "" : " holes"));
  }
  void unsettled() override { said.push_back("unsettled"); }
};

class MacBackend : public ::testing::Test {
 protected:
  // The double reads the file it was first given for the life of the process.
  static void SetUpTestSuite() {
    static test::TempDir dir;
    path_ = new std::filesystem::path(dir.path() / "desktop.json");
    journal_ = new std::filesystem::path(dir.path() / "journal");
    setenv("ZEL_AX_DOUBLE_DESKTOP", path_->c_str(), 1);
    setenv("ZEL_AX_DOUBLE_JOURNAL", journal_->c_str(), 1);
    write(Json{{"apps", Json::array()}});
  }
  static void write(const Json& desktop) {
    const auto next = path_->string() + ".next";
    std::ofstream(next) << desktop.dump();
    std::filesystem::rename(next, *path_);
    zel_double_reload();
  }

  // One read of `bundleID` on each platform, as much as it tells.
  struct Read {
    AXSnapshotter::Outcome outcome;
    std::vector<std::string> said;
  };
  static Read read(platform::Platform& p, const std::string& bundleID, bool pages, bool accept,
                   int64_t budget = 60000) {
    TreeSwitch treeSwitch(p.accessibility(), TreeSwitch::Functions{{}, {}, [](const platform::AXElement&, double) {
                                                                     return true;
                                                                   }, {}},
                          60000);
    AppSignature::Checked signatures(
        [&p](platform::Pid pid, const KnownApp& app) { return AppSignature::verdict(p.codeSigning(), pid, app); },
        [] { return Date{0}; }, [](const std::string&) {});
    AXSnapshotter snapshotter(budget, AXSnapshotter::Environment{p, treeSwitch, signatures, "/nonexistent"});
    AXSnapshotter::PageFilter any = [](const std::string&) { return PageVerdict::read; };
    Told told;
    Read r{snapshotter.snapshot(bundleID, pages ? &any : nullptr, nullptr, &told, accept), {}};
    r.said = std::move(told.said);
    treeSwitch.disableAll();
    return r;
  }

  // Every target of `desktop` read on both platforms: the same, and nothing
  // of the double's left alive after.
  void readsAlike(const Json& desktop) {
    write(desktop);
    const long aliveBefore = zel_double_live_objects();
    {
      auto loaded = platform::Desktop::decode(desktop.dump());
      ASSERT_TRUE(loaded) << loaded.error();
      platform::SimulatedPlatform simulated(std::move(loaded.value()));
      MacPlatform mac(simulated);
      for (const auto& app : desktop["apps"])
        for (const bool pages : {false, true})
          for (const bool accept : {false, true}) {
            const std::string id = app["bundleID"];
            SCOPED_TRACE(id + (pages ? " with pages" : "") + (accept ? " accepting" : ""));
            const Read expected = read(simulated, id, pages, accept);
            const Read got = read(mac, id, pages, accept);
            EXPECT_EQ(AXSnapshotter::copied(got.outcome), AXSnapshotter::copied(expected.outcome));
            EXPECT_EQ(got.said, expected.said);
          }
    }
    EXPECT_EQ(zel_double_live_objects(), aliveBefore);
    EXPECT_EQ(zel_double_over_releases(), 0);
  }

  static std::filesystem::path* path_;
  static std::filesystem::path* journal_;
};
std::filesystem::path* MacBackend::path_ = nullptr;
std::filesystem::path* MacBackend::journal_ = nullptr;

Json demo() { return Json::parse(std::ifstream(std::string(ZEL_EXAMPLES) + "/desktop.json")); }

TEST_F(MacBackend, TheDemoDesktopReadsAsTheSimulatedPlatformReadsIt) {
  const Json desktop = demo();
  ASSERT_GE(desktop["apps"].size(), 5u);
  readsAlike(desktop);
  // Through the double, a read asks each element about once.
  const uint64_t before = zel_double_requests();
  auto loaded = platform::Desktop::decode(desktop.dump());
  platform::SimulatedPlatform simulated(std::move(loaded.value()));
  MacPlatform mac(simulated);
  const Read r = read(mac, "com.anthropic.claudefordesktop", false, false);
  const auto trees = std::get<std::vector<trees::AXNode>>(AXSnapshotter::copied(r.outcome));
  ASSERT_EQ(trees.size(), 1u);
  EXPECT_LE(zel_double_requests() - before, trees[0].preorder().size() + 16);
}

// Faults through the double mean what they mean on the simulated desktop:
// an element that does not answer or is gone, an application that stopped
// answering, trust withdrawn, a window list that fails, values of every
// kind. (An application that ends mid-read is read through the whole
// platform below: here the workspace is the simulated one, which counts
// requests of its own.)
TEST_F(MacBackend, FaultsReadAsTheSimulatedPlatformReadsThem) {
  const auto chat = [](const Json& fault, int depth, const Json& app = Json::object()) {
    Json text = {{"role", "AXStaticText"}, {"value", "For case 0 use"}};
    Json group = {{"role", "AXGroup"}, {"children", {text, {{"role", "AXStaticText"}, {"value", 2.5}}}}};
    Json page = {{"role", "AXWebArea"}, {"url", "https://chatgpt.com/c/a"}, {"children", {group}}};
    Json window = {{"role", "AXWindow"}, {"title", "Chat"}, {"value", 42}, {"children", {page}}};
    Json* at[] = {&window, &window["children"][0], &window["children"][0]["children"][0],
                  &window["children"][0]["children"][0]["children"][0]};
    if (depth >= 0) at[depth]->update(fault);
    Json a = {{"bundleID", "com.openai.codex"}, {"pid", 7}, {"windows", {window}}};
    a.update(app);
    return Json{{"apps", {a}}};
  };
  const std::vector<Json> desktops{
      chat({}, -1),
      chat({{"unreadable", {"AXValue"}}}, 3),
      chat({{"gone", true}}, 2),
      chat({{"unreadable", {"AXURL", "AXChildren"}}}, 1),
      chat({{"busy", true}, {"domClasses", {"a", "b"}}, {"domID", "x"}}, 1),
      chat({}, -1, {{"windowsError", -25204}}),
      chat({}, -1, {{"hangs", true}}),  // each request given up on after the messaging timeout
      chat({}, -1, {{"focusedWindow", 0}, {"mainWindow", {{"role", "AXWindow"}, {"title", "M"}}}}),
  };
  for (size_t i = 0; i < desktops.size(); ++i) {
    SCOPED_TRACE(i);
    readsAlike(desktops[i]);
  }
  Json untrusted = chat({}, -1);
  untrusted["trusted"] = false;
  readsAlike(untrusted);
}

// A list of a million children is too long for the answer to one request:
// that request fails, and the backend asks the first items the caller will
// visit in ranged pieces, then the element's other attributes without the
// children. A read through it stops at its budget as the simulated one does.
TEST_F(MacBackend, AMillionChildrenAreAskedInRangedPieces) {
  const auto desktop = [](int rows) {
    Json list = {{"role", "AXList"}, {"children", {{{"role", "AXStaticText"}, {"value", "row"}, {"copies", rows}}}}};
    Json page = {{"role", "AXWebArea"}, {"url", "https://chatgpt.com/c/a"}, {"children", {list}}};
    Json window = {{"role", "AXWindow"}, {"title", "Chat"}, {"children", {page}}};
    return Json{{"apps", {{{"bundleID", "com.openai.codex"}, {"pid", 7}, {"windows", {window}}}}}};
  };
  const long aliveBefore = zel_double_live_objects();
  auto ax = std::make_unique<platform::macos::MacAccessibility>();  // keeps the name lists it asks
  const auto only = [&](const platform::AXElement& e, const std::string& name) {
    platform::AXMultiRead r = ax->attributes(e, {name});
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.values.at(0).kind, platform::AXValue::Kind::list);
    return r.values.at(0).items.at(0).element;
  };
  const std::vector<std::string> names{"AXRole", "AXChildren", "AXTitle"};
  struct Case {
    int rows;
    size_t longestList, items;
    uint64_t requests;
  };
  for (const Case& c : std::vector<Case>{{10, 50, 10, 1},
                                         {1000000, 50, 50, 3},               // refused, a piece, the rest
                                         {1000000, 20000, 20000, 5},         // pieces of 8,192, 8,192, 3,616
                                         {1000000, SIZE_MAX, 60000, 10}}) {  // cut where any list is
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.longestList));
    write(desktop(c.rows));
    const platform::AXElement list =
        only(only(only(ax->application(7), "AXWindows"), "AXChildren"), "AXChildren");
    const uint64_t before = zel_double_requests();
    const platform::AXMultiRead r = ax->attributes(list, names, c.longestList);
    EXPECT_EQ(zel_double_requests() - before, c.requests);
    ASSERT_EQ(r.error, 0);
    ASSERT_EQ(r.values.size(), 3u);
    EXPECT_EQ(r.values[0].text, "AXList");
    EXPECT_EQ(r.values[1].items.size(), c.items);
    EXPECT_EQ(r.values[2].kind, platform::AXValue::Kind::placeholder);
  }
  ax.reset();
  EXPECT_EQ(zel_double_live_objects(), aliveBefore);

  {
    const Json million = desktop(1000000);
    write(million);
    auto loaded = platform::Desktop::decode(million.dump());
    ASSERT_TRUE(loaded) << loaded.error();
    platform::SimulatedPlatform simulated(std::move(loaded.value()));
    MacPlatform mac(simulated);
    const Read expected = read(simulated, "com.openai.codex", true, false, 5000);
    const Read got = read(mac, "com.openai.codex", true, false, 5000);
    EXPECT_EQ(AXSnapshotter::copied(got.outcome), AXSnapshotter::copied(expected.outcome));
    EXPECT_EQ(got.said, expected.said);
  }
  EXPECT_EQ(zel_double_live_objects(), aliveBefore);
  EXPECT_EQ(zel_double_over_releases(), 0);
}

// The whole macOS platform over the double: an application that ends in the
// middle of a read (its requests counted by the one desktop behind every
// interface) ends the read as not running, never with part of its window;
// trust withdrawn between reads is told at the next.
TEST_F(MacBackend, AReadCutShortThroughTheWholePlatformIsNeverAPartOfTheWindow) {
  const Json window = Json::parse(R"({"role":"AXWindow","title":"Chat","children":[{"role":"AXWebArea",
      "url":"https://chatgpt.com/c/a","children":[{"role":"AXGroup","children":[{"role":"AXStaticText","value":"a"},
      {"role":"AXStaticText","value":"b"}]}]}]})");
  const auto desktop = [&](std::optional<int> endsAfter, bool trusted = true) {
    Json app = {{"bundleID", "com.openai.codex"}, {"pid", 7}, {"windows", {window}}};
    if (endsAfter) app["endsAfterReads"] = *endsAfter;
    return Json{{"trusted", trusted}, {"apps", {app}}};
  };
  write(desktop(std::nullopt));
  AXSnapshotter::Outcome whole;
  uint64_t wholeRequests = 0;
  {
    auto mac = platform::macos::openMacPlatform();
    const uint64_t before = zel_double_requests();
    whole = read(*mac, "com.openai.codex", false, false).outcome;
    wholeRequests = zel_double_requests() - before;
    ASSERT_TRUE(std::holds_alternative<AXSnapshotter::Windows>(whole));
    write(desktop(std::nullopt, false));
    EXPECT_EQ(AXSnapshotter::copied(read(*mac, "com.openai.codex", false, false).outcome),
              (AXSnapshotter::Copied{SnapshotError{SnapshotError::Kind::notTrusted, ""}}));
  }
  // The double counts an application's requests about its elements from
  // the first: a desktop file of its own for each count, under a process id
  // of its own. Ending before the read asked all it needed ends the read as
  // not running; ending later leaves it whole.
  const AXSnapshotter::Outcome gone{SnapshotError{SnapshotError::Kind::notRunning, "com.openai.codex"}};
  std::vector<bool> wholeReads;
  for (uint64_t requests = 0; requests <= wholeRequests; ++requests) {
    SCOPED_TRACE(requests);
    Json d = desktop(static_cast<int>(requests));
    d["apps"][0]["pid"] = 100 + static_cast<int>(requests);
    write(d);
    auto mac = platform::macos::openMacPlatform();
    const auto outcome = AXSnapshotter::copied(read(*mac, "com.openai.codex", false, false).outcome);
    EXPECT_TRUE(outcome == AXSnapshotter::copied(whole) || outcome == AXSnapshotter::copied(gone));
    wholeReads.push_back(outcome == AXSnapshotter::copied(whole));
  }
  EXPECT_FALSE(wholeReads.front());
  EXPECT_TRUE(wholeReads.back());
  EXPECT_TRUE(std::is_sorted(wholeReads.begin(), wholeReads.end()));  // ended reads, then whole ones
  EXPECT_EQ(zel_double_over_releases(), 0);
}

// The session and the preferences read through the double's window server
// and CFPreferences answer what the simulated platform answers.
TEST_F(MacBackend, SessionAndPreferencesReadAsTheSimulatedPlatformReadsThem) {
  const Json app = {{"bundleID", "com.google.Chrome"}, {"pid", 7}};
  const auto with = [&](const Json& extra, const Json& appExtra = Json::object()) {
    Json a = app;
    if (appExtra.is_object()) a.update(appExtra);
    Json d = {{"apps", {a}}};
    if (extra.is_object()) d.update(extra);
    return d;
  };
  const std::vector<Json> desktops{
      with({}),
      with({{"session", {{"CGSSessionScreenIsLocked", true}}}, {"idleSeconds", 130.5}}),
      with({{"session", {{"CGSSessionScreenIsLocked", false}}}, {"displays", {{{"asleep", true}}, {{"asleep", false}}}}}),
      with({{"session", Json::object()}, {"displays", {{{"asleep", true}}}}}),
      with({}, {{"languages", Json::array({"en-GB", "de"})}}),
      with({}, {{"languages", "fr"}}),
      with({}, {{"languages", Json::parse(R"({"nested":[1,2.5,true]})")}}),
      with({}, {{"languages", 5}}),
  };
  platform::macos::MacSession session;
  platform::macos::MacPreferences preferences;
  for (size_t i = 0; i < desktops.size(); ++i) {
    SCOPED_TRACE(i);
    write(desktops[i]);
    const long aliveBefore = zel_double_live_objects();
    auto loaded = platform::Desktop::decode(desktops[i].dump());
    ASSERT_TRUE(loaded) << loaded.error();
    platform::SimulatedPlatform simulated(std::move(loaded.value()));
    EXPECT_EQ(session.screenLockFlag(), simulated.screenLockFlag());
    EXPECT_EQ(session.displaysAsleep(), simulated.displaysAsleep());
    EXPECT_EQ(session.idleSeconds(), simulated.idleSeconds());
    EXPECT_EQ(preferences.appleLanguages("com.google.Chrome", 7), simulated.appleLanguages("com.google.Chrome", 7));
    EXPECT_EQ(preferences.appleLanguages("com.apple.Safari", 8), std::nullopt);
    EXPECT_EQ(zel_double_live_objects(), aliveBefore);
  }
  EXPECT_EQ(zel_double_over_releases(), 0);
}

// A process's code passes, is refused, or changed on disk through the
// Security calls as the simulated platform says; a refusal's log line
// reaches the journal through the unified log.
TEST_F(MacBackend, CodeSigningAndTheLogReadAsTheSimulatedPlatformReadsThem) {
  const Json desktop = Json::parse(R"({"apps":[
      {"bundleID":"com.openai.codex","pid":11},
      {"bundleID":"com.openai.codex","pid":12,"signature":"refused"},
      {"bundleID":"com.openai.codex","pid":13,"signature":"changedOnDisk"}]})");
  write(desktop);
  auto loaded = platform::Desktop::decode(desktop.dump());
  ASSERT_TRUE(loaded) << loaded.error();
  platform::SimulatedPlatform simulated(std::move(loaded.value()));
  platform::macos::MacCodeSigning signing;
  const long aliveBefore = zel_double_live_objects();
  const std::string requirement =
      R"(identifier "com.openai.codex" and anchor apple generic and certificate leaf[subject.OU] = "2DC432GLL2")";
  for (platform::Pid pid : {11, 12, 13, 14}) {
    SCOPED_TRACE(pid);
    EXPECT_EQ(signing.verdict(pid, requirement), simulated.verdict(pid, requirement));
  }
  EXPECT_EQ(signing.verdict(11, "not a requirement"), platform::SignatureVerdict::refused);
  EXPECT_EQ(zel_double_live_objects(), aliveBefore);
  EXPECT_EQ(zel_double_over_releases(), 0);

  platform::macos::MacSystemLog().write("zel-ax capture.signature_refused com.openai.codex");
  std::ifstream journal(*journal_);
  std::vector<Json> logged;
  for (std::string line; std::getline(journal, line);)
    if (Json j = Json::parse(line); j["event"] == "log") logged.push_back(j);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["line"], "zel-ax capture.signature_refused com.openai.codex");
}

}  // namespace
}  // namespace zel
