#pragma once

#include <QString>

#include <functional>

// A failure of the capture pipeline, shaped as the platform's errors are.
struct WQCaptureError {
    QString domain;
    int code = 0;
    QString localizedDescription;
    QString localizedFailureReason;
};

// Where a component delivers its calls: the main queue or one of the pipeline's serial queues.
using WQCallbackQueue = std::function<void(std::function<void()> work)>;
