#include "platform/macos/macos_code_signing.h"

#include <Security/Security.h>

#include "platform/macos/cf_ref.h"
#include "platform/macos/macos_values.h"

namespace zel::platform::macos {

SignatureVerdict MacCodeSigning::verdict(Pid pid, const std::string& requirement) {
  CFRef<CFStringRef> text = CFRef<CFStringRef>::adopt(createString(requirement));
  CFRef<SecRequirementRef> compiled;
  if (SecRequirementCreateWithString(text.get(), kSecCSDefaultFlags, compiled.out()) != errSecSuccess)
    return SignatureVerdict::refused;

  const int32_t process = pid;
  CFRef<CFNumberRef> number = CFRef<CFNumberRef>::adopt(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &process));
  const void* key = kSecGuestAttributePid;
  const void* value = number.get();
  CFRef<CFDictionaryRef> attributes = CFRef<CFDictionaryRef>::adopt(CFDictionaryCreate(
      kCFAllocatorDefault, &key, &value, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFRef<SecCodeRef> code;
  if (SecCodeCopyGuestWithAttributes(nullptr, attributes.get(), kSecCSDefaultFlags, code.out()) != errSecSuccess ||
      !code)
    return SignatureVerdict::refused;

  const OSStatus running = SecCodeCheckValidity(code.get(), kSecCSDefaultFlags, compiled.get());
  if (running == errSecSuccess) return SignatureVerdict::vendors;
  if (running != errSecCSStaticCodeChanged) return SignatureVerdict::refused;
  // The code on disk is not what runs: an update installed under a running
  // application. What is on disk decides whether it is still the vendor's.
  CFRef<CFURLRef> path;
  CFRef<SecStaticCodeRef> onDisk;
  if (SecCodeCopyPath(code.get(), kSecCSDefaultFlags, path.out()) != errSecSuccess ||
      SecStaticCodeCreateWithPath(path.get(), kSecCSDefaultFlags, onDisk.out()) != errSecSuccess ||
      SecStaticCodeCheckValidity(onDisk.get(), kSecCSDefaultFlags, compiled.get()) != errSecSuccess)
    return SignatureVerdict::changedOnDisk;
  return SignatureVerdict::vendors;
}

}  // namespace zel::platform::macos
