// Row heights of a long conversation: the first pass measures every text (cold caches), the
// next ones are served from the display caches, as the chat table reloads.

#include "DeviceProfile.h"
#include "RVAccount.h"
#include "RVChatCache.h"
#include "RVDatabaseManager.h"
#include "RVMessageItem.h"
#include "RVSignedInAccount.h"
#include "UserSession.h"
#include "WQTableViewCellUtility.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kMessages = 10000;

// Texts of several lengths with faces, links and quotes, and the other kinds between them.
std::vector<RVMessageItem> mixedConversation() {
    const QStringList texts{
        QStringLiteral("好的"),
        QStringLiteral("今天下午就发货，物流详情看这里 https://lanxu.example/order/%1"),
        QStringLiteral("[微笑][微笑] 收到，谢谢老板！这款面霜第 %1 批的口碑真不错，回头客很多"),
        QStringLiteral("{\"type\":\"9\",\"uid\":\"90001\",\"id\":\"%1\",\"time\":\"1700000000\",\"msg\":"
                       "\"在吗\"}.^|在的"),
        QStringLiteral("客服电话 138 0000 %1，工作日九点到六点在线，周末请留言，我们会尽快回复您的问题。"),
    };
    const quint64 otherKinds[] = {3, 4, 5, 6, 8};
    std::vector<RVMessageItem> rows(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        RVMessageItem& m = rows[size_t(i)];
        m.guid = QStringLiteral("bench-%1").arg(i);
        m.chatId = 7001;
        m.fromId = 20000 + i % 7;
        m.isMyMsg = i % 3 == 0;
        if (i % 4 == 3) {
            m.msgType = otherKinds[(i / 4) % 5];
            m.width = 600 + i % 400;
            m.height = 400 + i % 500;
        } else {
            // Every text differs, so the cold pass really measures 7,500 texts.
            const QString& text = texts.at(i % texts.size());
            m.content = text.contains(QStringLiteral("%1")) ? text.arg(i) : text + QString::number(i);
        }
    }
    return rows;
}

double sumOfHeights(const std::vector<RVMessageItem>& rows) {
    double total = 0;
    for (const RVMessageItem& m : rows) {
        total += WQTableViewCellUtility::heightForRowWithMessage(m, 2);
    }
    return total;
}

void BM_HeightsCold(benchmark::State& state) {
    const auto rows = mixedConversation();
    for (auto _ : state) {
        state.PauseTiming();
        UserSession::end(); // empties the display caches
        state.ResumeTiming();
        benchmark::DoNotOptimize(sumOfHeights(rows));
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_HeightsCold)->Unit(benchmark::kMillisecond);

void BM_HeightsCached(benchmark::State& state) {
    const auto rows = mixedConversation();
    UserSession::end();
    sumOfHeights(rows); // warm
    for (auto _ : state) {
        benchmark::DoNotOptimize(sumOfHeights(rows));
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_HeightsCached)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("LANXU_HOME", home.path().toUtf8());
    auto account = std::make_shared<RVAccount>();
    account->uid = 10001;
    RVSignedInAccount::replace(account);
    RVDatabaseManager::openUserDatabaseForUid(10001);
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RVDatabaseManager::closeUserTableDatabase();
    return 0;
}
