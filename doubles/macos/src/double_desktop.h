#pragma once
// The simulated desktop behind every call of the double: opened at the
// first call from the file named by ZEL_AX_DOUBLE_DESKTOP (its switches
// journalled to ZEL_AX_DOUBLE_JOURNAL), watched for changes. None without a
// file: a Mac that trusts nothing and shows nothing.

#include <cstdint>

#include "platform/platform.h"

namespace zel::doubles {

platform::Platform* desktop();
// One request that would cross to another process.
void countRequest();
uint64_t requests();
// Reads the file again now, if it changed.
void reload();
// The messaging timeout of an application's requests (0: the system's default).
void setMessagingTimeout(int32_t pid, double seconds);
// A request about an application that stopped answering waits out its
// messaging timeout; true when it did (the request then cannot complete).
bool waitedOut(int32_t pid);

}  // namespace zel::doubles
