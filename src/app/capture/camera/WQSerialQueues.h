#pragma once

#include "Dispatch.h"

#include <memory>

// A serial queue that may be released from any thread, its own included: a queue whose last
// owner lets go while one of its items runs is joined from the thread pool instead.
[[nodiscard]] std::shared_ptr<dispatch::SerialQueue> wq_makeSerialQueue(const QString& label);
