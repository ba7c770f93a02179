// A web view from the web engine's module, on its own: what its page reports, what its policy
// is asked, and that it goes in either order with the widget it was made for.
#include "WebContent.h"
#include "TestSupport.h"

#include <QPointer>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Makes a page out of a data: address, so these tests need no server. Title and body go in
// unescaped, so a "#" or "<" in the title would change the page. Both are filled in one arg call,
// which keeps a "%2" inside the title from being replaced.
QString page(const QString& title, const QString& body = {}) {
    return QStringLiteral("data:text/html,<title>%1</title>%2").arg(title, body);
}

} // namespace

TEST(WebContent, ThePageReportsItsLoadAndTitleAndAnswersScripts) {
    QWidget parent;
    std::unique_ptr<WebContent> web = WebContent::create(&parent);
    ASSERT_NE(web, nullptr);
    ASSERT_NE(web->widget(), nullptr);
    EXPECT_EQ(web->widget()->parentWidget(), &parent);
    EXPECT_FALSE(web->plainUserAgent().isEmpty());
    EXPECT_EQ(WebContent::engineUserAgent(), web->plainUserAgent());
    EXPECT_TRUE(web->channelScript().contains(QLatin1String("QWebChannel")));

    // The spies are connected before load, since a signal sent earlier would be missed.
    QSignalSpy started(web.get(), &WebContent::loadStarted);
    QSignalSpy succeeded(web.get(), &WebContent::loadSucceeded);
    QSignalSpy progress(web.get(), &WebContent::loadProgress);
    QSignalSpy titles(web.get(), &WebContent::titleChanged);
    web->load(QUrl(page(QStringLiteral("first"))));
    ASSERT_TRUE(waitFor([&] { return succeeded.count() == 1; }, kWebPagePatienceMs));
    EXPECT_EQ(started.count(), 1);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(0).toInt(), 100);
    EXPECT_EQ(web->title(), QStringLiteral("first"));
    EXPECT_EQ(titles.last().at(0).toString(), QStringLiteral("first"));

    // An invalid variant means no answer yet. The callback writes to this local by reference, so
    // the test waits for the answer before going on.
    QVariant answer;
    // A script's answer is the value of its last expression, here 6 * 7 = 42; the assignment
    // before it changes the title as a side effect.
    web->runJavaScript(QStringLiteral("document.title = 'second'; 6 * 7"),
                       [&](const QVariant& result) { answer = result; });
    ASSERT_TRUE(waitFor([&] { return answer.isValid(); }, kWebPagePatienceMs));
    EXPECT_EQ(answer.toInt(), 42);
    // The title is waited for separately, because having the script's answer does not prove that
    // the title change has been reported.
    ASSERT_TRUE(waitFor([&] { return web->title() == QStringLiteral("second"); }, kWebPagePatienceMs));
    EXPECT_EQ(titles.last().at(0).toString(), QStringLiteral("second"));
}

TEST(WebContent, ThePolicyIsAskedAndARefusedNavigationLeavesThePageWhereItWas) {
    QWidget parent;
    std::unique_ptr<WebContent> web = WebContent::create(&parent);
    ASSERT_NE(web, nullptr);
    QList<QPair<QUrl, bool>> asked;
    // Set before the first load so that this load is asked about too. Each question is recorded
    // before it is answered, so refused addresses are in the list as well.
    web->setNavigationPolicy([&](const QUrl& url, bool isMainFrame) {
        asked.append({url, isMainFrame});
        return url.scheme() == QLatin1String("data");
    });
    QSignalSpy succeeded(web.get(), &WebContent::loadSucceeded);
    const QUrl first(page(QStringLiteral("kept")));
    web->load(first);
    ASSERT_TRUE(waitFor([&] { return succeeded.count() == 1; }, kWebPagePatienceMs));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first().first.scheme(), QStringLiteral("data"));
    EXPECT_TRUE(asked.first().second);

    web->runJavaScript(QStringLiteral("location.href = 'http://refused.example.test/'"), {});
    // A refused navigation brings no successful load to wait for, so the question itself is the
    // signal. The list was found non-empty above, which last() requires.
    ASSERT_TRUE(waitFor([&] { return asked.last().first.host() == QLatin1String("refused.example.test"); },
                        kWebPagePatienceMs));
    // Lets the page act on the answer before the address and title are checked; checking at once
    // could pass too early.
    processEvents();
    EXPECT_EQ(web->url().scheme(), QStringLiteral("data"));
    EXPECT_EQ(web->title(), QStringLiteral("kept"));
}

// The view is its parent's child; the page and the profile are the object's. Either may go
// first, and the page always goes before its profile (the engine warns otherwise).
TEST(WebContent, TheViewGoesWithItsParentOrWithTheObjectAndThePageBeforeItsProfile) {
    // Declared outside both blocks so that it catches what either order of destruction prints.
    CapturedQtWarnings warnings;
    {
        auto parent = std::make_unique<QWidget>();
        std::unique_ptr<WebContent> web = WebContent::create(parent.get());
        ASSERT_NE(web, nullptr);
        QSignalSpy succeeded(web.get(), &WebContent::loadSucceeded);
        web->load(QUrl(page(QStringLiteral("parent first"))));
        ASSERT_TRUE(waitFor([&] { return succeeded.count() == 1; }, kWebPagePatienceMs));
        // The view dies with its parent and widget() turns null, while the object keeps its page
        // and can still tell the title.
        parent.reset();
        EXPECT_EQ(web->widget(), nullptr);
        EXPECT_EQ(web->title(), QStringLiteral("parent first"));
    }
    {
        QWidget parent;
        std::unique_ptr<WebContent> web = WebContent::create(&parent);
        ASSERT_NE(web, nullptr);
        // A QPointer turns null when its widget is destroyed, so it shows that the view went with
        // the object although its parent is still there.
        QPointer<QWidget> view(web->widget());
        web.reset();
        EXPECT_TRUE(view.isNull());
        EXPECT_EQ(parent.findChild<QWidget*>(), nullptr);
    }
    // Events run once more before the lines are read, so a warning from work still queued is
    // caught too. Only lines that mention a profile count; other messages do not fail the test.
    processEvents();
    for (const QString& line : warnings.lines()) {
        EXPECT_FALSE(line.contains(QLatin1String("profile"), Qt::CaseInsensitive)) << line.toStdString();
    }
}

// The rule the session's cookie is held to: on its host, only its own origin asked by its own
// pages (a scheme's own port counts as written); other hosts keep their cookies.
TEST(WebContent, OnTheSessionsHostOnlyItsOwnOriginAskedByItsOwnPagesUsesCookies) {
    const QUrl session(QStringLiteral("http://127.0.0.1:8080"));
    const struct {
        const char* address;
        const char* firstParty;
        bool mayUse;
    } cases[] = {
        {"http://127.0.0.1:8080/about/help.htm", "http://127.0.0.1:8080/mobile/H5/index.html", true},
        {"http://127.0.0.1:8080/about/help.htm", "", true},
        {"http://127.0.0.1:8081/page", "http://127.0.0.1:8081/page", false},
        {"https://127.0.0.1:8080/page", "https://127.0.0.1:8080/page", false},
        {"http://127.0.0.1:8080/about/help.htm", "http://127.0.0.1:8081/page", false},
        {"http://127.0.0.1:8080/about/help.htm", "http://example.com/page", false},
        {"http://example.com/page", "http://127.0.0.1:8080/mobile/H5/index.html", true},
        {"http://localhost:8080/page", "http://localhost:8080/page", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mayUseCookiesBeside(session, QUrl(QString::fromUtf8(c.address)),
                                      QUrl(QString::fromUtf8(c.firstParty))),
                  c.mayUse)
            << c.address << " from " << c.firstParty;
    }
    // No port is written here, so http's own port 80 applies. "H5.example.com:80" is then the same
    // origin, as host names ignore case, while 8080 is another origin on the same host and is
    // refused.
    const QUrl defaultPort(QStringLiteral("http://h5.example.com"));
    EXPECT_TRUE(mayUseCookiesBeside(defaultPort, QUrl(QStringLiteral("http://H5.example.com:80/a")), QUrl()));
    EXPECT_FALSE(
        mayUseCookiesBeside(defaultPort, QUrl(QStringLiteral("http://h5.example.com:8080/a")), QUrl()));
}
