#include "platform/macos/macos_platform.h"

#include "platform/macos/macos_accessibility.h"
#include "platform/macos/macos_code_signing.h"
#include "platform/macos/macos_preferences.h"
#include "platform/macos/macos_run_loop.h"
#include "platform/macos/macos_session.h"
#include "platform/macos/macos_system_log.h"
#include "platform/macos/macos_workspace.h"

namespace zel::platform {

namespace macos {

namespace {

class MacPlatform final : public Platform {
 public:
  Accessibility& accessibility() override { return accessibility_; }
  Workspace& workspace() override { return workspace_; }
  Session& session() override { return session_; }
  CodeSigning& codeSigning() override { return codeSigning_; }
  Preferences& preferences() override { return preferences_; }
  SystemLog& systemLog() override { return log_; }
  RunLoop& runLoop() override { return runLoop_; }
  System system() const override { return System::macOS; }

 private:
  MacAccessibility accessibility_;
  MacWorkspace workspace_;
  MacSession session_;
  MacCodeSigning codeSigning_;
  MacPreferences preferences_;
  MacSystemLog log_;
  MacRunLoop runLoop_;
};

}  // namespace

std::unique_ptr<Platform> openMacPlatform() { return std::make_unique<MacPlatform>(); }

}  // namespace macos

// The native platform of an executable built with this backend.
std::unique_ptr<Platform> openNativePlatform(std::string&) { return macos::openMacPlatform(); }

}  // namespace zel::platform
