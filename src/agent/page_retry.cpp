#include "agent/page_retry.h"

#include <algorithm>

namespace zel::agent {

std::optional<double> PageRetry::interval(const ReadSchedule& schedule) const {
  std::optional<double> soon;
  const auto retry = [&](int reads, int most) {
    if (reads == 0 || reads > most) return;
    const double after = reads == 1 ? schedule.pageRetryFirst : schedule.pageRetryLater;
    soon = std::min(soon.value_or(after), after);
  };
  retry(missing_, schedule.pageRetries);
  retry(unsettled_, schedule.unsettledRetries);
  return soon;
}

}  // namespace zel::agent
