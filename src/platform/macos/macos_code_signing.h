#pragma once
// Code-signing checks of running processes over the Security framework's C
// interface: the running code against the requirement, and where the code on
// disk changed since the process started, the code on disk.

#include "platform/code_signing.h"

namespace zel::platform::macos {

class MacCodeSigning final : public CodeSigning {
 public:
  SignatureVerdict verdict(Pid pid, const std::string& requirement) override;
};

}  // namespace zel::platform::macos
