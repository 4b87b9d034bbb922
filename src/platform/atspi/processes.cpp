#include "platform/atspi/processes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>
#include <sstream>

namespace zel::platform::atspi {

namespace fs = std::filesystem;

namespace {

// The programs the library knows under macOS identities.
struct ProgramRow {
  std::string_view program;
  std::string_view bundleID;
};
constexpr std::array<ProgramRow, 7> programTable{{
    {"chromium", "com.google.Chrome"},
    {"chromium-browser", "com.google.Chrome"},
    {"google-chrome", "com.google.Chrome"},
    {"google-chrome-stable", "com.google.Chrome"},
    {"chrome", "com.google.Chrome"},  // what google-chrome runs
    {"firefox", "org.mozilla.firefox"},
    {"firefox-esr", "org.mozilla.firefox"},
}};

// Small files of /proc, read whole up to a bound. Read as they come, a page
// at a time: a process's status is a few hundred bytes, and every process
// of the system is looked at on each read.
std::optional<std::string> small(const fs::path& file, size_t longest = 1 << 16) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char page[4096];
  while (out.size() < longest) {
    const ssize_t n = ::read(fd, page, std::min(sizeof page, longest - out.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(page, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

std::string baseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::optional<std::string> Processes::bundleIDOf(std::string_view program) {
  for (const auto& row : programTable)
    if (row.program == program) return std::string(row.bundleID);
  return std::nullopt;
}

std::optional<double> Processes::bootTime() const {
  // One line of a file whose interrupt line alone holds thousands of numbers:
  // found by its key, not read word by word.
  auto stat = small(proc_ / "stat");
  if (!stat) return std::nullopt;
  const std::string lines = "\n" + *stat;
  const std::string key = "\nbtime ";
  const size_t at = lines.find(key);
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + key.size();
  try {
    return std::stod(lines.substr(from, lines.find('\n', from) - from));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Process> Processes::read(Pid pid) const { return read(pid, bootTime(), nullptr); }

std::optional<Process> Processes::read(Pid pid, std::optional<double> boot, const std::string* identity) const {
  if (pid <= 0) return std::nullopt;
  const fs::path dir = proc_ / std::to_string(pid);
  Process p;
  p.pid = pid;
  struct stat owner{};
  if (::stat(dir.c_str(), &owner) != 0) return std::nullopt;
  p.uid = owner.st_uid;
  if (identity && p.uid != user_) return std::nullopt;
  // The name it was started as tells google-chrome from any "chrome"; the
  // executable's name covers a program started under another name.
  if (auto cmdline = small(dir / "cmdline", 4096)) {
    const std::string first = baseName(cmdline->substr(0, cmdline->find('\0')));
    if (bundleIDOf(first)) p.program = first;
  }
  if (p.program.empty()) {
    std::error_code ec;
    std::string exe = fs::read_symlink(dir / "exe", ec).string();
    const std::string deleted = " (deleted)";
    if (exe.ends_with(deleted)) exe.resize(exe.size() - deleted.size());
    p.program = baseName(exe);
  }
  if (identity && bundleIDOf(p.program) != *identity) return std::nullopt;
  auto stat = small(dir / "stat");
  if (!stat) return std::nullopt;
  // "pid (comm) state ppid ... starttime": comm may hold spaces and parentheses.
  const size_t close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat->substr(close + 1));
  std::string field;
  std::vector<std::string> fields;
  while (rest >> field && fields.size() < 20) fields.push_back(field);
  if (fields.size() < 20) return std::nullopt;
  try {
    p.parent = static_cast<Pid>(std::stol(fields[1]));
    const double ticks = static_cast<double>(std::stoull(fields[19]));
    if (boot) p.launched = *boot + ticks / static_cast<double>(sysconf(_SC_CLK_TCK)) - 978307200.0;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return p;
}

bool Processes::stillRunning(const std::vector<Process>& found) const {
  const auto boot = bootTime();
  return std::all_of(found.begin(), found.end(), [&](const Process& was) {
    const auto is = read(was.pid, boot, nullptr);
    return is && is->uid == was.uid && is->program == was.program && is->launched == was.launched &&
           is->parent == was.parent;
  });
}

std::vector<Process> Processes::applications(const std::string& bundleID) const {
  // No program here goes by this identity (an application of another
  // system): no process can be it, and /proc is not read for it.
  if (std::none_of(programTable.begin(), programTable.end(),
                   [&](const ProgramRow& row) { return row.bundleID == bundleID; }))
    return {};
  // Every process of the system is looked at (the workspace keeps what a
  // scan found a while): only the user's own of the identity are read
  // further than their owner and name.
  const auto boot = bootTime();
  std::vector<Process> candidates;
  std::error_code ec;
  for (fs::directory_iterator it(proc_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) continue;
    if (auto p = read(static_cast<Pid>(std::stol(name)), boot, &bundleID)) candidates.push_back(std::move(*p));
  }
  std::set<Pid> ofIdentity;
  for (const auto& p : candidates) ofIdentity.insert(p.pid);
  std::vector<Process> out;
  for (auto& p : candidates) {
    if (ofIdentity.contains(p.parent)) continue;
    // A wrapper's child under another name still counts as a helper.
    if (auto parent = read(p.parent, boot, nullptr); parent && bundleIDOf(parent->program) == bundleID) continue;
    out.push_back(std::move(p));
  }
  std::sort(out.begin(), out.end(), [](const Process& a, const Process& b) { return a.pid < b.pid; });
  return out;
}

std::map<std::string, std::string> Processes::environment(Pid pid) const {
  std::map<std::string, std::string> out;
  auto text = small(proc_ / std::to_string(pid) / "environ", 1 << 18);
  if (!text) return out;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\0', start);
    if (end == std::string::npos) end = text->size();
    const std::string_view entry(text->data() + start, end - start);
    const size_t eq = entry.find('=');
    if (eq != std::string_view::npos && eq > 0) {
      const std::string key(entry.substr(0, eq));
      if (key == "LANGUAGE" || key == "LC_ALL" || key == "LC_MESSAGES" || key == "LANG")
        out[key] = std::string(entry.substr(eq + 1));
    }
    start = end + 1;
  }
  return out;
}

std::optional<std::string> languageOf(const std::map<std::string, std::string>& env) {
  auto value = [&](const char* key) -> std::string {
    auto it = env.find(key);
    return it == env.end() ? std::string() : it->second;
  };
  std::string locale;
  // LANGUAGE is a list and counts only with a real locale set, as gettext has it.
  const std::string list = value("LANGUAGE");
  const std::string lcAll = value("LC_ALL"), messages = value("LC_MESSAGES"), lang = value("LANG");
  const std::string effective = !lcAll.empty() ? lcAll : !messages.empty() ? messages : lang;
  if (!list.empty() && effective != "C" && effective != "POSIX") locale = list.substr(0, list.find(':'));
  if (locale.empty()) locale = effective;
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return "en-US";
  // ll_CC.codeset@modifier → ll-CC
  locale = locale.substr(0, locale.find_first_of(".@"));
  for (char& c : locale)
    if (c == '_') c = '-';
  if (locale.empty() || locale.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") !=
                            std::string::npos)
    return std::nullopt;
  return locale;
}

}  // namespace zel::platform::atspi
