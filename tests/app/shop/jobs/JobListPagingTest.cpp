// The job list's paging as the request client answers it, in any order: pages by twenty, one
// request per page, a pull-down that wins over a late page, failures and the empty list.
#include "Clock.h"
#include "RVButton.h"
#include "RVFindJobListController.h"
#include "RVPlaceholderView.h"
#include "RVUdpNetwork.h"
#include "RefreshFooter.h"
#include "RefreshHeader.h"
#include "TestSupport.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UITableView.h"
#include "UIViewPlaceholder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace testing_support;

namespace {

// A successful reply with jobs numbered from first.
QString page(int first, int count) {
    // Ids count up from first, so page(21, 20) holds jobs 21 to 40 and a test can tell by an id
    // which reply a row came from. A count of 0 gives a successful reply with an empty list.
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{"job_id", QString::number(first + i)},
                                {"title", QStringLiteral("商场导购 %1").arg(first + i)},
                                {"min_salary", "150"},
                                {"max_salary", "200"},
                                {"need_num", "5"},
                                {"status", 1},
                                {"job_type", 1},
                                {"job_time_describe", "周末 10:00-18:00，"},
                                {"job_addr", "上海·静安区南京西路"}});
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"code", 0}, {"msg", "success"}, {"data", QJsonObject{{"list", list}}}})
            .toJson(QJsonDocument::Compact));
}

// A code other than 0 marks the failure, and the message is the text the placeholder is expected
// to show.
const QString kFailure = QStringLiteral(R"({"code":1,"msg":"网络开小差了"})");

// Plays the link library: the client's requests go nowhere, and the test answers them.
class JobListPaging : public ::testing::Test {
protected:
    // Building the controller and loading its view already sends the request for page 1, which is
    // why the tests begin by answering lastRequest().
    void SetUp() override {
        UIAccessibility::install();
        list = new RVFindJobListController();
        list->view()->resize(375, 667);
        list->view()->show();
        processEvents();
    }
    void TearDown() override { delete list; }

    // The id of the request sent last.
    static int lastRequest() { return RVUdpNetwork::shared().reqGuid(); }
    // The reply is handed over on another thread, which is joined before going on. Events are then
    // processed on the test's thread, so that work queued for the list is done when this returns.
    static void answer(int id, const QString& reply) {
        std::thread([=] { RVUdpNetwork::shared().onResponce(unsigned(id), 0, reply); }).join();
        processEvents(6);
    }
    // The page the next request will carry, kept as text in the request's parameters.
    [[nodiscard]] QString nextPage() const { return list->mParamers().value("page").toString(); }
    [[nodiscard]] QStringList jobIds() const {
        QStringList ids;
        for (const auto& item : list->dataList()) {
            ids << item.job_id;
        }
        return ids;
    }
    // The placeholder on show (one taken off may wait for its deletion).
    [[nodiscard]] RVPlaceholderView* placeholder() const {
        // Without a container there is no placeholder, whatever old ones may still wait among the
        // children.
        if (!yf_placeholderContainer(list->view())) {
            return nullptr;
        }
        for (auto* shown : list->view()->findChildren<RVPlaceholderView*>()) {
            // Visibility is judged up to the list's own view, so a hidden window around it makes
            // no difference.
            if (shown->isVisibleTo(list->view())) {
                return shown;
            }
        }
        return nullptr;
    }
    // The header's action runs once it has settled into view.
    void pullDown() {
        list->listTableView()->refreshHeader()->beginRefreshing();
        Clock::advance(1);
        processEvents();
    }
    void scrollToEnd() {
        UITableView* table = list->listTableView();
        // Moving the offset stands for the user's scrolling; no touch is played, so what is asked
        // for comes from the position alone.
        table->setContentOffset(table->maximumContentOffset());
        processEvents();
    }

    // Members are destroyed in reverse order and after TearDown(), so the list is gone before the
    // temporary home and the virtual time are.
    VirtualTimeScope time;
    TempHome home;
    RVFindJobListController* list = nullptr;
};

} // namespace

TEST_F(JobListPaging, AFullPageAddsTheFooterAndNamesTheNextPage) {
    struct Case {
        int rows;
        bool footer;
        const char* next;
    };
    // A page as long as the limit of 20 may have a successor, so it brings the footer and moves on
    // to page 2. With 19 rows the list is at its end: no footer, and the page stays 1.
    for (const Case& c : {Case{20, true, "2"}, Case{19, false, "1"}}) {
        SCOPED_TRACE(c.rows);
        // Called by hand to give each case a fresh list. The list the fixture made goes first, and
        // the last one is left for the framework's own TearDown().
        TearDown();
        SetUp();
        EXPECT_EQ(list->mParamers(), QVariantMap({{"limit", "20"}, {"page", "1"}}));
        answer(lastRequest(), page(1, c.rows));
        EXPECT_EQ(list->dataList().size(), c.rows);
        EXPECT_EQ(list->listTableView()->refreshFooter() != nullptr, c.footer);
        EXPECT_EQ(nextPage(), c.next);
        EXPECT_EQ(placeholder(), nullptr);
    }
    EXPECT_TRUE(UIAccessibilityAudit::problems(list->view()).isEmpty())
        << qPrintable(UIAccessibilityAudit::report(list->view()));
}

TEST_F(JobListPaging, TheFooterAndThePreloadAskForAPageOnce) {
    answer(lastRequest(), page(1, 20));
    // Counted after the first page is answered and compared with relative to this number, because
    // the client is shared and may hold requests from elsewhere.
    const int pending = RVUdpNetwork::shared().pendingCount();
    scrollToEnd();
    const int asked = lastRequest();
    EXPECT_EQ(RVUdpNetwork::shared().pendingCount(), pending + 1);
    // More scrolling and a pull-up while the page is on its way send nothing.
    scrollToEnd();
    // With true this asks for the further page, as the footer does. The request on its way already
    // covers that page, so neither the last id nor the pending count changes.
    list->reqForListDataWithParamer(true);
    EXPECT_EQ(lastRequest(), asked);
    EXPECT_EQ(RVUdpNetwork::shared().pendingCount(), pending + 1);

    answer(asked, page(21, 20));
    EXPECT_EQ(list->dataList().size(), 40);
    // Two full pages are in, 40 rows, so page 3 is next.
    EXPECT_EQ(nextPage(), "3");
    answer(asked, page(21, 20)); // a repeated reply is never added twice
    EXPECT_EQ(list->dataList().size(), 40);
}

TEST_F(JobListPaging, APageThatArrivesAfterAPullDownIsDropped) {
    answer(lastRequest(), page(1, 20));
    list->listTableView()->refreshFooter()->beginRefreshing();
    processEvents();
    // Page 2 is now on its way and stays unanswered while the pull-down starts.
    const int further = lastRequest();
    pullDown();
    const int pullDownRequest = lastRequest();
    // The replies are told apart by request id, so the answers below mean something only if the
    // ids differ.
    ASSERT_NE(further, pullDownRequest);
    // The page goes back to 1 when the pull-down asks, before its reply comes.
    EXPECT_EQ(nextPage(), "1");

    // Either order: the late page never lands on the new first page.
    answer(further, page(21, 20));
    EXPECT_EQ(jobIds().first(), "1");
    // The old 20 rows stay until the pull-down is answered; the late page adds nothing to them.
    EXPECT_EQ(list->dataList().size(), 20);
    // Numbered from 101, so the new first page cannot be mistaken for the old one, which started
    // at 1.
    answer(pullDownRequest, page(101, 20));
    EXPECT_EQ(list->dataList().size(), 20);
    EXPECT_EQ(jobIds().first(), "101");
    EXPECT_EQ(nextPage(), "2");
    // Both the header and the footer must be at rest, though the footer's own reply was dropped; a
    // footer left refreshing would show loading with no request behind it.
    EXPECT_FALSE(list->listTableView()->refreshHeader()->isRefreshing());
    EXPECT_FALSE(list->listTableView()->refreshFooter()->isRefreshing());
}

TEST_F(JobListPaging, AFailedFurtherPageKeepsTheRowsAndIsAskedForAgain) {
    answer(lastRequest(), page(1, 20));
    list->listTableView()->refreshFooter()->beginRefreshing();
    processEvents();
    answer(lastRequest(), kFailure);
    EXPECT_EQ(list->dataList().size(), 20);
    // The page stays 2 after the failure, so the retry asks for the rows that are missing and
    // skips none.
    EXPECT_EQ(nextPage(), "2");
    EXPECT_EQ(placeholder(), nullptr);
    ASSERT_NE(list->listTableView()->refreshFooter(), nullptr);
    EXPECT_FALSE(list->listTableView()->refreshFooter()->isRefreshing());

    list->listTableView()->refreshFooter()->beginRefreshing();
    processEvents();
    // Five rows are fewer than the limit of 20: they are added, 20 + 5 = 25, and the footer goes
    // because nothing follows.
    answer(lastRequest(), page(21, 5));
    EXPECT_EQ(list->dataList().size(), 25);
    EXPECT_EQ(list->listTableView()->refreshFooter(), nullptr);
}

TEST_F(JobListPaging, FailedAndEmptyFirstPagesCoverTheListAndRetryFromPageOne) {
    answer(lastRequest(), kFailure);
    ASSERT_NE(placeholder(), nullptr);
    EXPECT_EQ(placeholder()->type(), RVPlaceholderTypeNetworkError);
    EXPECT_EQ(placeholder()->titleLabel()->text(), "网络开小差了");
    saveScreenshot(list->view(), "jobs-list-failed");

    const int failed = lastRequest();
    QTest::mouseClick(placeholder()->expandBtn(), Qt::LeftButton);
    processEvents();
    // A new id shows that the button really sent a request and did not just hide the placeholder.
    EXPECT_NE(lastRequest(), failed);
    EXPECT_EQ(nextPage(), "1");
    // An empty page is a success, so the placeholder changes from the network error to the one for
    // no data.
    answer(lastRequest(), page(1, 0));
    ASSERT_NE(placeholder(), nullptr);
    EXPECT_EQ(placeholder()->type(), RVPlaceholderTypeNoData);
    EXPECT_EQ(placeholder()->titleLabel()->text(), "暂无数据");
    saveScreenshot(list->view(), "jobs-list-empty");

    // A failed pull-down covers rows already shown.
    list->reqForListDataWithParamer(false);
    answer(lastRequest(), page(1, 3));
    EXPECT_EQ(placeholder(), nullptr);
    pullDown();
    answer(lastRequest(), kFailure);
    ASSERT_NE(placeholder(), nullptr);
    EXPECT_EQ(placeholder()->type(), RVPlaceholderTypeNetworkError);
    // The three rows are covered, not removed, so the data is still there behind the placeholder.
    EXPECT_EQ(list->dataList().size(), 3);
}
