/*
 * Drives RVUdpFileTaskManager from both ends: the tests start uploads as a caller would, then call
 * the progress and finish hooks as the transfer library would. The manager is a shared singleton,
 * so the fixture points it at a fresh harness before each test, and tests cancel or finish the
 * tasks they start. Finish records what the completion callback received, and the task id ties a
 * hook call to its upload.
 */
#include "RVUdpFileTaskManager.h"
#include "Clock.h"
#include "ConfigApi.h"
#include "RVFileTransfer.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The start values differ from what a failure delivers: a null task id can be told from "unset",
// and calls shows a callback that came twice or not at all.
struct Finish {
    int calls = 0;
    qint64 result = 0;
    QString taskId = QStringLiteral("unset");
    std::optional<QStringList> urls;
    QString error;
};

// The callback keeps the raw pointer, so the Finish must outlive the task or the task must be
// cancelled first.
RVUdpFileTaskManager::Completion recordInto(Finish* finish) {
    return [finish](qint64 result, const QString& taskId, const std::optional<QStringList>& urls,
                    const QString& error) {
        ++finish->calls;
        finish->result = result;
        finish->taskId = taskId;
        finish->urls = urls;
        finish->error = error;
    };
}

// Cuts the prefix off a generated id, FILE_GUID_42 giving 42. An id the caller chose, such as
// MY_TASK, has no number to read.
int idNumber(const QString& taskId) {
    return taskId.mid(QStringLiteral("FILE_GUID_").size()).toInt();
}

// Uploads go to a server told to swallow them, so tasks stay in flight while the test drives
// the library's hooks by hand.
class UploadManager : public ::testing::Test {
protected:
    void SetUp() override {
        auto& manager = RVUdpFileTaskManager::shared();
        manager.setupWithProjectType(1, 0);
        manager.setupFileServerWithBaseUrl(harness.baseUrl());
        // The file server takes uploads from signed-in sessions only.
        ConfigApi::setCookie(QStringLiteral("session_id=") + harness.issueSession(10001));
        // 1000 is far more than the uploads a test starts, so the drop rule does not run out
        // midway.
        harness.post(QStringLiteral("fail"), {{QStringLiteral("cmd"), QStringLiteral("upload")},
                                              {QStringLiteral("drop"), true},
                                              {QStringLiteral("times"), 1000}});
    }
    // The cookie is process-wide and would otherwise carry this harness's session into later
    // tests.
    void TearDown() override { ConfigApi::setCookie(QString()); }

    // Dereferencing the returned optional relies on valid input: the bytes and the name are both
    // non-empty, so a task id comes back.
    QString startBytes(Finish* finish, RVUdpFileTaskManager::Progress progress = {}) {
        return *RVUdpFileTaskManager::shared().uploadFileWithModuleType(
            0, std::optional<QByteArray>(QByteArray("x")), QStringLiteral("a.txt"), 1, progress,
            recordInto(finish));
    }

    // Members are destroyed in reverse order, so the harness is gone before the temporary home is.
    TempHome home;
    ServerHarness harness;
};

TEST_F(UploadManager, InputErrorsAnswerAtOnceWith101AndUseNoId) {
    auto& manager = RVUdpFileTaskManager::shared();
    Finish probe;
    // Generated ids are consecutive within the process, so the test measures from a probe instead
    // of expecting a fixed number.
    const int before = idNumber(startBytes(&probe));
    manager.cancelUploadFileTaskWithGuid(QStringLiteral("FILE_GUID_%1").arg(before));

    struct Case {
        const char* name;
        std::function<std::optional<QString>(const RVUdpFileTaskManager::Completion&)> start;
        QString error;
    };
    const Case cases[] = {
        {"empty path", [&](auto done) { return manager.uploadFileWithModuleType(0, QString(), 1, {}, done); },
         "文件路径不能为空"},
        {"empty path list",
         [&](auto done) { return manager.uploadFileWithModuleType(0, QStringList(), 1, {}, done); },
         "文件路径不能为空"},
        {"chosen id, empty path",
         [&](auto done) { return manager.uploadFileWithModuleTypeReqGuid(0, "X", QString(), 1, {}, done); },
         "文件路径不能为空"},
        {"no bytes",
         [&](auto done) { return manager.uploadFileWithModuleType(0, std::nullopt, "a.txt", 1, {}, done); },
         "无文件数据"},
        {"empty name",
         [&](auto done) {
             // The explicit optional selects the overload for a single buffer rather than the one
             // for a list.
             return manager.uploadFileWithModuleType(0, std::optional<QByteArray>(QByteArray("x")), QString(),
                                                     1, {}, done);
         },
         "文件名称不能为空"},
        {"empty byte list",
         [&](auto done) {
             return manager.uploadFileWithModuleType(0, QList<QByteArray>(), QStringList(), 1, {}, done);
         },
         "无文件数据"},
        {"lists differ",
         [&](auto done) {
             return manager.uploadFileWithModuleType(0, QList<QByteArray>{"a", "b"}, QStringList{"a"}, 1, {},
                                                     done);
         },
         "上传文件个数与文件名称个数不匹配"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Finish finish;
        // The completion runs inside the start call, so the checks that follow need no event loop.
        EXPECT_FALSE(c.start(recordInto(&finish)).has_value());
        EXPECT_EQ(finish.calls, 1);
        EXPECT_EQ(finish.result, 101);
        EXPECT_TRUE(finish.taskId.isNull());
        EXPECT_FALSE(finish.urls.has_value());
        EXPECT_EQ(finish.error, c.error);
    }
    Finish next;
    const QString nextId = startBytes(&next);
    // Seven refused starts lie between the probe and this upload. If the probe got 42 this one
    // must get 43, so none of them used up a number.
    EXPECT_EQ(idNumber(nextId), before + 1);
    manager.cancelUploadFileTaskWithGuid(nextId);
}

TEST_F(UploadManager, ProgressIsCappedBelowOneAndACancelledTaskNeverFinishes) {
    auto& manager = RVUdpFileTaskManager::shared();
    Finish finish;
    QList<double> percents;
    const QString taskId =
        startBytes(&finish, [&](const QString&, int, int, int, int, double percent) { percents << percent; });
    // Hooks are driven by hand here; a real report that comes in meanwhile waits for the event loop.

    struct Case {
        int total;
        int completed;
        double percent;
    };
    // A total of 0 gives 0.99 instead of a division by zero, 1 of 4 gives 0.25, and 10 of 10 is
    // held at 0.99 because only the finish callback may announce the end.
    for (const Case& c : {Case{0, 5, 0.99}, Case{4, 1, 0.25}, Case{10, 10, 0.99}}) {
        manager.udpFileUploadProgressWithGuid(taskId, c.total, c.completed, 0, 0);
        // Progress called on this thread reaches the callback before the hook returns, so no
        // events are processed first.
        ASSERT_FALSE(percents.isEmpty());
        EXPECT_DOUBLE_EQ(percents.takeLast(), c.percent) << c.total << "/" << c.completed;
    }

    manager.cancelUploadFileTaskWithGuid(taskId);
    // A successful finish for a cancelled id must find no task; the event loop then gets a chance
    // to deliver anything that was queued by mistake.
    manager.udpFileUploadFinishWithResult(100, taskId, {QStringLiteral("http://late")});
    processEvents();
    EXPECT_EQ(finish.calls, 0);
}

TEST_F(UploadManager, FinishHandsTheResultOnUnchangedAndForgetsTheTask) {
    auto& manager = RVUdpFileTaskManager::shared();
    Finish finish;
    // An id chosen by the caller comes back unchanged, and the unreadable path is accepted here
    // because only an empty one is refused up front.
    const QString taskId = *manager.uploadFileWithModuleTypeReqGuid(
        0, QStringLiteral("MY_TASK"), QStringLiteral("/nonexistent/file"), 1, {}, recordInto(&finish));
    EXPECT_EQ(taskId, QStringLiteral("MY_TASK"));
    // The file cannot be read: the library reports its own failure code.
    ASSERT_TRUE(waitFor([&] { return finish.calls == 1; }));
    EXPECT_EQ(finish.result, 103);

    Finish empty;
    const QString second = startBytes(&empty);
    // An empty URL list with result 100 must arrive as a present but empty list, distinct from the
    // missing list of an input error.
    manager.udpFileUploadFinishWithResult(100, second, {});
    ASSERT_TRUE(waitFor([&] { return empty.calls == 1; }));
    EXPECT_EQ(empty.result, 100);
    ASSERT_TRUE(empty.urls.has_value());
    EXPECT_TRUE(empty.urls->isEmpty());
}

TEST_F(UploadManager, ModuleTypeOtherThanZeroLeavesTheFileServerAlone) {
    auto& manager = RVUdpFileTaskManager::shared();
    Finish first;
    // An upload with module type 0 comes first so that the transfer layer already holds the
    // harness address when the base URL changes.
    manager.cancelUploadFileTaskWithGuid(startBytes(&first));
    manager.setupFileServerWithBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1")));
    Finish finish;
    const auto taskId = manager.uploadFileWithModuleType(1, std::optional<QByteArray>(QByteArray("x")),
                                                         QStringLiteral("a.txt"), 1, {}, recordInto(&finish));
    processEvents();
    // The new base URL has port 1. Still seeing the harness port shows that neither the setup call
    // nor an upload with module type 1 passed it on.
    EXPECT_EQ(RVFileTransfer::Instance().uploadUrl().port(), harness.baseUrl().port());
    manager.cancelUploadFileTaskWithGuid(*taskId);
}

TEST(HashedName, KeepsTheLastExtensionAfterTwelveHexDigits) {
    // The name hash includes the current time, so the clock is fixed to make it predictable.
    VirtualTimeScope time(1'700'000'000'123);
    // A name without a dot serves as its own extension, so noext ends in .noext.
    const QRegularExpression shape(QStringLiteral("^[0-9a-f]{12}\\.(jpg|gz|noext)$"));
    for (const QString& name :
         {QStringLiteral("photo.jpg"), QStringLiteral("a.tar.gz"), QStringLiteral("noext")}) {
        const QString hashed = RVUdpFileTaskManager::createHashName(name);
        EXPECT_TRUE(shape.match(hashed).hasMatch()) << hashed.toStdString();
    }
    // The hashed text is the name up to its first dot followed by the time in seconds with six
    // decimals: 1700000000123 ms and a.tar.gz give a1700000000.123000.
    EXPECT_EQ(RVUdpFileTaskManager::createHashName(QStringLiteral("a.tar.gz")).left(12),
              RVUdpFileTaskManager::hashWithString(QStringLiteral("a1700000000.123000")).left(12));
}

} // namespace
