#pragma once
// A stand-in for the code-signing part of the Security framework that the
// macOS backend calls (SecCode, SecStaticCode, SecRequirement), written from
// Apple's public reference. The double answers each process's check from the
// desktop file's "signature" of the application with that process id.

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t OSStatus;
typedef uint32_t SecCSFlags;
enum { kSecCSDefaultFlags = 0 };
enum {
  errSecSuccess = 0,
  errSecCSUnimplemented = -67072,
  errSecCSInvalidObjectRef = -67071,
  errSecCSUnsigned = -67062,
  errSecCSReqFailed = -67050,
  errSecCSNoSuchCode = -67065,
  errSecCSStaticCodeChanged = -67034,
};

typedef struct __SecCode* SecCodeRef;
typedef struct __SecCode* SecStaticCodeRef;
typedef struct __SecRequirement* SecRequirementRef;

extern const CFStringRef kSecGuestAttributePid;

OSStatus SecRequirementCreateWithString(CFStringRef text, SecCSFlags flags, SecRequirementRef* requirement);
// With no host: the running code of the process the attributes name.
OSStatus SecCodeCopyGuestWithAttributes(SecCodeRef host, CFDictionaryRef attributes, SecCSFlags flags,
                                        SecCodeRef* guest);
OSStatus SecCodeCheckValidity(SecCodeRef code, SecCSFlags flags, SecRequirementRef requirement);
OSStatus SecCodeCopyPath(SecStaticCodeRef staticCode, SecCSFlags flags, CFURLRef* path);
OSStatus SecStaticCodeCreateWithPath(CFURLRef path, SecCSFlags flags, SecStaticCodeRef* staticCode);
OSStatus SecStaticCodeCheckValidity(SecStaticCodeRef staticCode, SecCSFlags flags, SecRequirementRef requirement);

#ifdef __cplusplus
}
#endif
