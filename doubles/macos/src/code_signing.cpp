// The double's code signing: a process's running code passes, fails, or has
// changed on disk as the desktop file says of its application; the code on
// disk of a changed application fails too.

#include <Security/Security.h>

#include <optional>
#include <string>

#include "cf_object.h"
#include "cf_text.h"
#include "double_desktop.h"

using zel::doubles::CFObject;
using zel::doubles::as;
using zel::doubles::objectOf;
namespace type = zel::doubles;

struct __SecCode final : CFObject {
  __SecCode(int32_t p, bool s) : CFObject(type::code), pid(p), onDisk(s) {}
  const int32_t pid;
  const bool onDisk;  // static code made from the path
};

struct __SecRequirement final : CFObject {
  explicit __SecRequirement(std::string t) : CFObject(type::requirement), text(std::move(t)) {}
  const std::string text;
};

namespace {

// What the desktop says of the process's code, checked against `requirement`.
zel::platform::SignatureVerdict verdictOf(int32_t pid, const std::string& requirement) {
  zel::platform::Platform* d = zel::doubles::desktop();
  return d ? d->codeSigning().verdict(pid, requirement) : zel::platform::SignatureVerdict::refused;
}

// Where the double says a process's code lies on disk.
const char* const pathPrefix = "file:///Applications/pid-";

}  // namespace

extern "C" {

const CFStringRef kSecGuestAttributePid = CFSTR("pid");

OSStatus SecRequirementCreateWithString(CFStringRef text, SecCSFlags, SecRequirementRef* requirement) {
  const auto t = zel::doubles::textOf(text);
  if (!t || !requirement) return errSecCSInvalidObjectRef;
  // Every requirement the agent writes names an identifier.
  if (t->rfind("identifier \"", 0) != 0) return errSecCSReqFailed;
  *requirement = new __SecRequirement(*t);
  return errSecSuccess;
}

OSStatus SecCodeCopyGuestWithAttributes(SecCodeRef host, CFDictionaryRef attributes, SecCSFlags, SecCodeRef* guest) {
  if (host || !guest) return errSecCSUnimplemented;
  const void* pid = CFDictionaryGetValue(attributes, kSecGuestAttributePid);
  int32_t value = 0;
  if (!pid || CFGetTypeID(pid) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(pid), kCFNumberSInt32Type, &value))
    return errSecCSInvalidObjectRef;
  *guest = new __SecCode(value, false);
  return errSecSuccess;
}

OSStatus SecCodeCheckValidity(SecCodeRef code, SecCSFlags, SecRequirementRef requirement) {
  const auto* c = as<__SecCode>(code, type::code);
  const auto* r = as<__SecRequirement>(requirement, type::requirement);
  if (!c || !r || c->onDisk) return errSecCSInvalidObjectRef;
  switch (verdictOf(c->pid, r->text)) {
    case zel::platform::SignatureVerdict::vendors: return errSecSuccess;
    case zel::platform::SignatureVerdict::changedOnDisk: return errSecCSStaticCodeChanged;
    case zel::platform::SignatureVerdict::refused: break;
  }
  return errSecCSReqFailed;
}

OSStatus SecCodeCopyPath(SecStaticCodeRef code, SecCSFlags, CFURLRef* path) {
  const auto* c = as<__SecCode>(code, type::code);
  if (!c || !path) return errSecCSInvalidObjectRef;
  const std::string address = pathPrefix + std::to_string(c->pid);
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, address.c_str(), kCFStringEncodingUTF8);
  *path = CFURLCreateWithString(kCFAllocatorDefault, s, nullptr);
  CFRelease(s);
  return errSecSuccess;
}

OSStatus SecStaticCodeCreateWithPath(CFURLRef path, SecCSFlags, SecStaticCodeRef* staticCode) {
  const auto address = path ? zel::doubles::textOf(CFURLGetString(path)) : std::nullopt;
  if (!address || !staticCode || address->rfind(pathPrefix, 0) != 0) return errSecCSNoSuchCode;
  *staticCode = new __SecCode(std::stoi(address->substr(std::char_traits<char>::length(pathPrefix))), true);
  return errSecSuccess;
}

OSStatus SecStaticCodeCheckValidity(SecStaticCodeRef code, SecCSFlags, SecRequirementRef requirement) {
  const auto* c = as<__SecCode>(code, type::code);
  const auto* r = as<__SecRequirement>(requirement, type::requirement);
  if (!c || !r || !c->onDisk) return errSecCSInvalidObjectRef;
  // The code on disk of an application that changed no longer satisfies it.
  return verdictOf(c->pid, r->text) == zel::platform::SignatureVerdict::vendors ? errSecSuccess : errSecCSReqFailed;
}

}  // extern "C"
