#include "RetryPause.h"

#include <QtGlobal>

#include <algorithm>

namespace retry_pause {

double doubling(int failuresBefore, double maxSeconds) {
    // Past 2^30 s every bound of ours is long reached; the shift stays defined.
    if (failuresBefore >= 30) {
        return maxSeconds;
    }
    return std::min(maxSeconds, double(qint64(1) << std::max(0, failuresBefore)));
}

} // namespace retry_pause
