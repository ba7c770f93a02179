/*
 * Passes the upload library's finish and progress hooks on to the shared upload manager, with
 * GetGuid() telling it which task reports; the result URL and failure text go along only at the
 * finish.
 */
#include "WQUdpFileTask.h"

#include "RVUdpFileTaskManager.h"

void WQUdpFileTask::OnUploadFinish(int result) {
    RVUdpFileTaskManager::shared().udpFileUploadFinishWithResult(result, GetGuid(), GetResultUrl(),
                                                                 failureText());
}

void WQUdpFileTask::OnUploadProgress(int totalCount, int completedCount, int rate, int fileIndex) {
    RVUdpFileTaskManager::shared().udpFileUploadProgressWithGuid(GetGuid(), totalCount, completedCount, rate,
                                                                 fileIndex);
}
