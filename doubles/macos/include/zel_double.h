#pragma once
// What the macOS double tells about itself, for tests and benchmarks: no
// part of macOS. A test fails when objects are left alive or released once
// too often; a benchmark reports requests per element.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// CoreFoundation objects alive now (CFSTR constants and the shared boolean
// and null objects aside).
long zel_double_live_objects(void);
// Releases of an object that was not alive: each is a release too many.
long zel_double_over_releases(void);
// Accessibility requests made so far that would cross to another process.
uint64_t zel_double_requests(void);
// At exit (also a quick exit), a process that used the double appends
// {"live":N,"overReleases":M} to the file named by ZEL_AX_DOUBLE_COUNTS, when
// that is set.

// Reads the desktop file again now, if it changed (it is also looked at
// every quarter second).
void zel_double_reload(void);

#ifdef __cplusplus
}
#endif
