#pragma once
// The workspace's notifications inside the double: the run loop hands them
// to AppKit's observers (app_kit.cpp).

#include "platform/run_loop.h"

namespace zel::doubles {

void workspaceEvent(platform::SystemEvent e);

}  // namespace zel::doubles
