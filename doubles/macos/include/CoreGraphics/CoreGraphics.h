#pragma once
// A stand-in for the part of CoreGraphics the macOS backend calls: the
// window server session's dictionary, the online displays and whether they
// sleep, and the time since the user's last input. Written from Apple's
// public reference; answered from the double's desktop file.

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t CGError;
enum { kCGErrorSuccess = 0, kCGErrorFailure = 1000 };
typedef uint32_t CGDirectDisplayID;
typedef int boolean_t;
typedef uint32_t CGEventType;
typedef int32_t CGEventSourceStateID;
enum { kCGEventSourceStateCombinedSessionState = 0, kCGEventSourceStateHIDSystemState = 1 };
#define kCGAnyInputEventType ((CGEventType)(~0))

// The current login session's dictionary, owned by the caller; NULL outside a session.
CFDictionaryRef CGSessionCopyCurrentDictionary(void);
CGError CGGetOnlineDisplayList(uint32_t maxDisplays, CGDirectDisplayID* onlineDisplays, uint32_t* displayCount);
boolean_t CGDisplayIsAsleep(CGDirectDisplayID display);
CFTimeInterval CGEventSourceSecondsSinceLastEventType(CGEventSourceStateID stateID, CGEventType eventType);

#ifdef __cplusplus
}
#endif
