// The double's unified log: each line goes where the simulated platform
// writes its system log (the desktop's journal, else syslog).

#include <os/log.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <syslog.h>

#include "double_desktop.h"

struct os_log_s {};
struct os_log_s _os_log_default;

extern "C" void zel_double_os_log(os_log_t, os_log_type_t, const char* format, ...) {
  std::string line;
  va_list args;
  va_start(args, format);
  for (const char* p = format; *p;) {
    if (std::strncmp(p, "%{public}s", 10) == 0) {
      const char* s = va_arg(args, const char*);
      line += s ? s : "(null)";
      p += 10;
    } else {
      line += *p++;
    }
  }
  va_end(args);
  if (zel::platform::Platform* d = zel::doubles::desktop()) d->systemLog().write(line);
  else ::syslog(LOG_NOTICE, "%s", line.c_str());
}
