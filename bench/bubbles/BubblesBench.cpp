// Row heights of a long conversation: the first pass measures every text (cold caches), the
// next ones are served from the display caches, as the chat table reloads. Then painting a chat
// table of 1,000 media rows (pictures, GIFs, videos, voices, files, locations in every send
// state) from top to bottom, a screen at a time, as a fast scroll does.

#include "CheckedBenchmarks.h"
#include "DeviceProfile.h"
#include "RVAccount.h"
#include "RVChatCache.h"
#include "RVDatabaseManager.h"
#include "RVFileManagerHelper.h"
#include "RVMessageItem.h"
#include "RVSignedInAccount.h"
#include "SystemFont.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UserSession.h"
#include "WQBaseMessageCell.h"
#include "WQStaticMapURL.h"
#include "WQTableViewCellUtility.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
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

// The heights of all rows together; < 0 when a row measured nothing.
double sumOfHeights(const std::vector<RVMessageItem>& rows) {
    double total = 0;
    for (const RVMessageItem& m : rows) {
        const double height = WQTableViewCellUtility::heightForRowWithMessage(m, 2);
        if (height <= 0) {
            return -1;
        }
        total += height;
    }
    return total;
}

void BM_HeightsCold(benchmark::State& state) {
    const auto rows = mixedConversation();
    for (auto _ : state) {
        state.PauseTiming();
        UserSession::end(); // empties the display caches
        state.ResumeTiming();
        if (sumOfHeights(rows) < 0) {
            state.SkipWithError("a row measured nothing");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_HeightsCold)->Unit(benchmark::kMillisecond);

void BM_HeightsCached(benchmark::State& state) {
    const auto rows = mixedConversation();
    UserSession::end();
    sumOfHeights(rows); // warm
    for (auto _ : state) {
        if (sumOfHeights(rows) < 0) {
            state.SkipWithError("a row measured nothing");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_HeightsCached)->Unit(benchmark::kMillisecond);

constexpr int kMediaRows = 1000;

// The media of a busy conversation: every kind, both sides, every send state, pictures on disk.
std::vector<std::shared_ptr<RVMessageItem>> mixedMediaConversation() {
    const QString picture = QStringLiteral("bench-picture.png");
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(0x4A, 0x90, 0xD9));
    image.save(RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename(picture), "PNG");
    image.save(
        RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename(QStringLiteral("bench-clip.PNG")),
        "PNG");
    const QString gif =
        RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename(QStringLiteral("bench.gif"));
    QFile face(QStringLiteral(":/lanxu/emoji/大笑.gif"));
    QFile gifFile(gif);
    if (face.open(QIODevice::ReadOnly) && gifFile.open(QIODevice::WriteOnly)) {
        gifFile.write(face.readAll());
    }
    const QString voice =
        RVFileManagerHelper::voiceDirectoryPathOfCurrentUser() + QStringLiteral("/bench.wav");
    QFile voiceFile(voice);
    if (voiceFile.open(QIODevice::WriteOnly)) {
        voiceFile.write("RIFF");
    }
    const QString nowhere = QStringLiteral("http://127.0.0.1:1/files/");
    std::vector<std::shared_ptr<RVMessageItem>> rows;
    for (int i = 0; i < kMediaRows; ++i) {
        auto m = std::make_shared<RVMessageItem>();
        m->guid = QStringLiteral("media-%1").arg(i);
        m->chatId = 5001;
        m->isMyMsg = i % 2 == 0;
        m->fromId = m->isMyMsg ? 10001 : 90001;
        m->status = m->isMyMsg ? quint64(i / 2 % 4) : 0;
        m->width = 400 + i % 300;
        m->height = 300 + i % 400;
        switch (i % 6) {
        case 0:
            m->msgType = 3;
            m->filename = picture;
            m->fileurl = nowhere + picture;
            break;
        case 1:
            m->msgType = 3;
            m->filename = QStringLiteral("bench.gif");
            m->setFilepath(gif);
            break;
        case 2:
            m->msgType = 8;
            m->filename = QStringLiteral("bench-clip.mp4");
            break;
        case 3:
            m->msgType = 5;
            m->duration = 1 + i % 70;
            m->setFilepath(voice);
            m->voiceTranslateStatus = i % 5 == 0 ? 2 : 0;
            m->voiceTranslateText = QStringLiteral("转成的文字第 %1 段，内容长短不一").arg(i);
            break;
        case 4:
            m->msgType = 6;
            m->filename = QStringLiteral("报价单-%1.pdf").arg(i);
            m->filesize = 1000 + i * 997;
            break;
        default:
            m->msgType = 4;
            m->content = QStringLiteral("澜序大厦");
            m->filename = QStringLiteral("北京市东城区东长安街 %1 号").arg(i);
            m->longitude = 116.404;
            m->latitude = 39.915;
            break;
        }
        rows.push_back(m);
    }
    return rows;
}

// The chat table as the chat screen drives it, for media rows only.
class MediaTable : public UITableViewDataSource, public UITableViewDelegate {
public:
    explicit MediaTable(std::vector<std::shared_ptr<RVMessageItem>> rows) : m_rows(std::move(rows)) {
        m_table.resize(375, 734);
        m_table.setDataSource(this);
        m_table.setDelegate(this);
        m_table.show();
        m_table.reloadData();
        QCoreApplication::processEvents();
    }
    int numberOfRowsInSection(UITableView*, int) override { return int(m_rows.size()); }
    double heightForRowAtIndexPath(UITableView*, const IndexPath& indexPath) override {
        return WQTableViewCellUtility::heightForRowWithMessage(*m_rows.at(size_t(indexPath.row)), 1);
    }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        const auto& m = m_rows.at(size_t(indexPath.row));
        WQBaseMessageCell* cell =
            WQTableViewCellUtility::dequeueReusableWQMessageCellWithMessage(*m, indexPath, tableView);
        cell->configChateMessageCell(m, indexPath, 1, false);
        return cell;
    }
    // Scrolls from the top to the bottom a screen at a time, painting each screen; 0 when the
    // last row was never on screen.
    int paintAll(QImage& canvas) {
        int screens = 0;
        const double end = m_table.contentSize().height();
        for (double y = 0; y < end; y += m_table.height()) {
            m_table.setContentOffset(QPointF(0, y));
            QCoreApplication::processEvents();
            QPainter painter(&canvas);
            m_table.render(&painter);
            ++screens;
        }
        return m_table.indexPathsForVisibleRows().contains(IndexPath::forRow(int(m_rows.size()) - 1, 0))
                   ? screens
                   : 0;
    }

private:
    UITableView m_table;
    std::vector<std::shared_ptr<RVMessageItem>> m_rows;
};

void BM_PaintMediaRows(benchmark::State& state) {
    MediaTable table(mixedMediaConversation());
    QImage canvas(375, 734, QImage::Format_ARGB32_Premultiplied);
    table.paintAll(canvas); // warm: pictures decoded, rows made
    int screens = 0;
    for (auto _ : state) {
        screens = table.paintAll(canvas);
    }
    if (screens == 0) {
        state.SkipWithError("the rows were not all painted");
    }
    state.counters["screens"] = screens;
    state.SetItemsProcessed(state.iterations() * kMediaRows);
}
BENCHMARK(BM_PaintMediaRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    system_font::install();
    QTemporaryDir home;
    qputenv("LANXU_HOME", home.path().toUtf8());
    auto account = std::make_shared<RVAccount>();
    account->uid = 10001;
    RVSignedInAccount::replace(account);
    RVDatabaseManager::openUserDatabaseForUid(10001);
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    // Maps are asked of a port that refuses at once: the rows paint their placeholder.
    WQStaticMapURL::configureServer(QUrl(QStringLiteral("http://127.0.0.1:1/")));
    const int status = checked_benchmarks::run(&argc, argv);
    RVDatabaseManager::closeUserTableDatabase();
    return status;
}
