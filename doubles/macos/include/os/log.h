#pragma once
// A stand-in for the unified logging calls the macOS backend makes, written
// from Apple's public reference. The double writes each line to the desktop's
// journal (ZEL_AX_DOUBLE_JOURNAL), as the simulated platform does, else to
// syslog. Only the "%{public}s" form of a format is understood.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct os_log_s* os_log_t;
typedef uint8_t os_log_type_t;
enum {
  OS_LOG_TYPE_DEFAULT = 0x00,
  OS_LOG_TYPE_INFO = 0x01,
  OS_LOG_TYPE_DEBUG = 0x02,
  OS_LOG_TYPE_ERROR = 0x10,
  OS_LOG_TYPE_FAULT = 0x11,
};

extern struct os_log_s _os_log_default;
#define OS_LOG_DEFAULT (&_os_log_default)

void zel_double_os_log(os_log_t log, os_log_type_t type, const char* format, ...);
#define os_log_with_type(log, type, format, ...) zel_double_os_log((log), (type), (format), ##__VA_ARGS__)

#ifdef __cplusplus
}
#endif
