#pragma once
// A platform that is another one but for its accessibility: for suites that
// watch what a read asks, or answer it another way. Header only, for the
// suites that link the platform library.

#include "platform/platform.h"

namespace zel::test {

class PlatformWith : public platform::Platform {
 public:
  // `ax` may be a member of a derived class: it is only stored here.
  PlatformWith(platform::Platform& inner, platform::Accessibility& ax) : inner_(inner), ax_(ax) {}
  platform::Accessibility& accessibility() override { return ax_; }
  platform::Workspace& workspace() override { return inner_.workspace(); }
  platform::Session& session() override { return inner_.session(); }
  platform::CodeSigning& codeSigning() override { return inner_.codeSigning(); }
  platform::Preferences& preferences() override { return inner_.preferences(); }
  platform::SystemLog& systemLog() override { return inner_.systemLog(); }
  platform::RunLoop& runLoop() override { return inner_.runLoop(); }
  platform::System system() const override { return inner_.system(); }

 private:
  platform::Platform& inner_;
  platform::Accessibility& ax_;
};

}  // namespace zel::test
