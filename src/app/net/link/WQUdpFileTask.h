#pragma once

#include "UdpFileUploadTask.h"

// The upload manager's task: hands the library's hooks back to the manager by task id.
class WQUdpFileTask : public UdpFileUploadTask {
public:
    using UdpFileUploadTask::UdpFileUploadTask;

    void OnUploadFinish(int result) override;
    void OnUploadProgress(int totalCount, int completedCount, int rate, int fileIndex) override;
};
