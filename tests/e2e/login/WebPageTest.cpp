// The web page container against the server's H5 pages: what a platform page and another site
// are given, the bridge, telephone links, new windows, progress and failures.
#include "LoginFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "HttpTestServer.h"
#include "PlatformServer.h"
#include "RVAccountManager.h"
#include "RVButton.h"
#include "RVInterfaceConfig.h"
#include "RVNavigationController.h"
#include "RVPlaceholderView.h"
#include "RVWebProgressView.h"
#include "RVWebViewController.h"
#include "UIBarButtonItem.h"
#include "UINavigationItem.h"
#include "UIViewPlaceholder.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "WebContent.h"
#include "WebEngineAccessibility.h"
#include "WebPageTap.h"
#include "YFPlaceholderContainer.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace testing_support;

namespace {

// As the client's main does: before the program's first web page, since the engine reads it once.
class WebEngineAccessibilityEnvironment : public ::testing::Environment {
public:
    void SetUp() override { web_engine_accessibility::prepare(); }
};
// The variable exists only for its initialiser, which registers the environment before main runs
// and therefore before the first test. GoogleTest takes ownership of the object, so it must not be
// deleted here.
const auto* const kWebEngineAccessibility =
    ::testing::AddGlobalTestEnvironment(new WebEngineAccessibilityEnvironment);

} // namespace

class WebPage : public LoginFixture {
protected:
    // The order matters: the base fixture brings up the server that issues the session, and the
    // account is signed in before any page opens, because the cookie and the user agent carry its
    // uid. The plain root controller makes the stack one deep, so an opened page makes it two.
    void SetUp() override {
        LoginFixture::SetUp();
        // The opener is shared by the whole program, so addresses opened by an earlier test would
        // otherwise still be in its list.
        UrlOpener::shared().reset();
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no page is tested
        // without an account.
        ASSERT_TRUE(RVAccountManager::setupAccountInfo(
            QVariantMap{{"guid", kUid}, {"session_id", harness.issueSession(kUid)}, {"nickname", "林晓"}}));
        window = std::make_unique<UIWindow>();
        navigation = new RVNavigationController(new UIViewController());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The window goes first, and the events this leaves behind are handled while the base
        // fixture, with its server, is still up.
        window.reset();
        processEvents();
        LoginFixture::TearDown();
    }

    // The address has to be set before the push, which brings the page on screen and with it the
    // load. The push is not animated, so the page is in its final place at once.
    RVWebViewController* open(const QString& url) {
        auto* web = new RVWebViewController();
        web->setUrl(url);
        navigation->pushViewController(web, false);
        return web;
    }
    // Waits for the page's own report of what its script found, which is separate from the
    // server's record of the request under h5.request. When the time runs out the object is empty,
    // so callers check that before reading fields, whose defaults of 0 and false would look like
    // real findings.
    QJsonObject seenPage(const QString& page) {
        QJsonObject found;
        waitFor(
            [&] {
                for (const QJsonValue& entry : requests("h5.seen")) {
                    const QJsonObject params = entry.toObject().value("params").toObject();
                    // A page reports a second time, with an answer field, after it has called the
                    // bridge. Those reports are passed over because they tell of the call and not
                    // of what the page was given.
                    if (params.value("page").toString() == page && !params.contains("answer")) {
                        found = params;
                        return true;
                    }
                }
                return false;
            },
            kWebPagePatienceMs);
        return found;
    }
    // The script runs later, in the page's process, so this returns before the click has happened
    // and callers wait for its effect. The id goes into a quoted script string as it is and must
    // not contain a single quote.
    static void click(RVWebViewController* web, const char* elementId) {
        web->webView()->runJavaScript(
            QStringLiteral("document.getElementById('%1').click();").arg(elementId));
    }
    // What the page's script sees as its cookies.
    static QString scriptCookies(RVWebViewController* web) {
        // An empty string is a valid answer here, meaning no cookies, so a word of its own marks
        // the time before the answer. If the script never answers, the word stays and the
        // expectation below fails.
        QString cookies = QStringLiteral("unanswered");
        web->webView()->runJavaScript(QStringLiteral("document.cookie"),
                                      [&](const QVariant& answer) { cookies = answer.toString(); });
        EXPECT_TRUE(waitFor([&] { return cookies != QStringLiteral("unanswered"); }, kWebPagePatienceMs));
        return cookies;
    }
    // The same server on the same port, reached under the name localhost. The content is therefore
    // identical, and whatever differs in what the page is given comes from the host alone.
    QString thirdPartyAddress(const QString& path) {
        return QStringLiteral("http://localhost:%1%2").arg(harness.baseUrl().port()).arg(path);
    }

    // Only the window is owned here. The navigation controller is a plain pointer to the window's
    // root and is not to be used once the window has been reset.
    std::unique_ptr<UIWindow> window;
    RVNavigationController* navigation = nullptr;
};

TEST_F(WebPage, APlatformPageGetsTheCookieTheUserAgentAndTheBridgeWhoseBackCallPopsIt) {
    RVWebViewController* web = open(RVInterfaceConfig::shared().privacyUrl());
    const QJsonObject seen = seenPage("privacy");
    ASSERT_FALSE(seen.isEmpty());
    // The cookie has to be sent with the request and yet stay out of reach of scripts, as an
    // HttpOnly cookie does. That is why the uid is expected in one field and 0 in the other, and
    // why document.cookie is read as well.
    EXPECT_EQ(seen.value("cookie_uid").toInteger(), kUid);
    EXPECT_EQ(seen.value("script_cookie_uid").toInteger(), 0) << "the page's script read the session";
    EXPECT_FALSE(scriptCookies(web).contains(RVWebViewController::kCookieName));
    EXPECT_EQ(seen.value("ua_uid").toInteger(), kUid);
    EXPECT_TRUE(seen.value("bridge").toBool());
    // The server's own record of the request, so that the result does not rest on the page's
    // report alone.
    const QJsonObject request = requests("h5.request").last().toObject().value("params").toObject();
    EXPECT_EQ(request.value("cookie_uid").toInteger(), kUid);
    EXPECT_EQ(request.value("ua_uid").toInteger(), kUid);
    ASSERT_TRUE(waitFor([&] { return web->title() == "隐私协议"; }, kWebPagePatienceMs));

    // A condition that never holds turns waitFor into a pause during which events, and so
    // animations, keep running.
    waitFor([] { return false; }, 300); // the finished load's line has gone
    web->estimatedProgressChanged(0.6);
    waitFor([] { return false; }, 400); // the line moves there animated
    saveScreenshot(window.get(), "web-page-progress");

    QPointer<RVWebViewController> guard(web);
    click(web, "back");
    // One controller left means that only the root remains: the page's call has popped the page
    // that made it.
    ASSERT_TRUE(waitFor([&] { return navigation->viewControllers().size() == 1; }, kWebPagePatienceMs));
    // The page reports the answer to its back call to the server. That answer therefore has to get
    // through to the page even though the call itself takes the page off the stack.
    ASSERT_TRUE(waitFor(
        [&] {
            for (const QJsonValue& entry : requests("h5.seen")) {
                const QJsonObject params = entry.toObject().value("params").toObject();
                if (params.value("answer").toObject().value("page").toString() == "privacy") {
                    return true;
                }
            }
            return false;
        },
        kWebPagePatienceMs));
}

TEST_F(WebPage, AnotherSiteGetsNeitherCookieNorSignedInUserAgentNorBridge) {
    RVWebViewController* web = open(thirdPartyAddress("/mobile/H5/index.html#/pages/other/help_center"));
    const QJsonObject seen = seenPage("help_center");
    ASSERT_FALSE(seen.isEmpty());
    // A missing uid and a uid of 0 both read as 0 here, and either means that the page learnt
    // nothing of the account.
    EXPECT_EQ(seen.value("cookie_uid").toInteger(), 0);
    EXPECT_EQ(seen.value("ua_uid").toInteger(), 0);
    EXPECT_FALSE(seen.value("ua_marked").toBool());
    EXPECT_FALSE(seen.value("bridge").toBool());
    const QJsonObject request = requests("h5.request").last().toObject().value("params").toObject();
    EXPECT_EQ(request.value("cookie_uid").toInteger(), 0);
    EXPECT_FALSE(request.value("ua_marked").toBool());

    // Not even the channel's transport is there to call the bridge by hand.
    QString transport = "unanswered";
    web->webView()->runJavaScript("typeof qt",
                                  [&](const QVariant& answer) { transport = answer.toString(); });
    ASSERT_TRUE(waitFor([&] { return transport != "unanswered"; }, kWebPagePatienceMs));
    EXPECT_EQ(transport, "undefined");
    // The page is the same as the platform's, back button included, but without a bridge its click
    // must leave the stack at two, the root and this page.
    click(web, "back");
    processEvents();
    EXPECT_EQ(navigation->viewControllers().size(), 2);
}

// Cookies tell hosts apart but not ports. A page at another port of the platform's host, or at
// another host, is sent no session: not with the page, not with what it loads, not with what it
// asks of the platform server itself; and its script reads none.
TEST_F(WebPage, APageAtAnotherPortOrHostGetsNoSessionEvenFromThePlatformServer) {
    HttpTestServer other;
    // The foreign page embeds an address of the platform server. What that address returns is of
    // no interest, only whether the request made for it carries the session.
    const QString platformPicture = harness.baseUrl().toString() + QStringLiteral("/about/rules.htm");
    other.on(QStringLiteral("/page"), [platformPicture](const HttpTestServer::Request&) {
        const QString page = QStringLiteral("<title>别处的页面</title><img src=\"/picture.png\">"
                                            "<img src=\"%1\">")
                                 .arg(platformPicture);
        return HttpTestServer::Reply{200, {{"Content-Type", "text/html; charset=utf-8"}}, page.toUtf8()};
    });
    // The server's records of requests for the embedded address alone, oldest first. Other
    // platform requests would disturb the counting below.
    const auto platformAsked = [this] {
        QList<QJsonObject> found;
        for (const QJsonValue& entry : requests("h5.request")) {
            const QJsonObject params = entry.toObject().value("params").toObject();
            if (params.value("path").toString() == QStringLiteral("/about/rules.htm")) {
                found << params;
            }
        }
        return found;
    };
    // Both addresses lead to the same small server. The first differs from the platform only by
    // its port, which cookies do not tell apart, so the cookie rules alone would not keep the
    // session back there.
    const struct {
        const char* name;
        QString address;
    } pages[] = {
        {"another port of the platform's host", other.url(QStringLiteral("/page")).toString()},
        {"another host", QStringLiteral("http://localhost:%1/page").arg(other.port())},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        // Both rounds ask for the same paths, so the records of the first are still there in the
        // second. Waiting for the counts to grow past these numbers makes sure that the request
        // looked at belongs to the page just opened.
        const auto platformBefore = platformAsked().size();
        const auto pagesBefore = other.requestsFor(QStringLiteral("/page")).size();
        RVWebViewController* web = open(page.address);
        ASSERT_TRUE(waitFor(
            [&] {
                return web->title() == QStringLiteral("别处的页面") &&
                       other.requestsFor(QStringLiteral("/page")).size() > pagesBefore &&
                       !other.requestsFor(QStringLiteral("/picture.png")).empty() &&
                       platformAsked().size() > platformBefore;
            },
            kWebPagePatienceMs));
        // Goes through everything this server was asked for, so the page's own picture is checked
        // as well as the page.
        for (const HttpTestServer::Request& request : other.requests()) {
            EXPECT_FALSE(request.headers.value("cookie").contains(RVWebViewController::kCookieName.toUtf8()))
                << request.path.toStdString() << " was sent the session";
        }
        // The count has grown since this round began, so the last record is the one made for this
        // page.
        EXPECT_EQ(platformAsked().last().value("cookie_uid").toInteger(), 0)
            << "the platform server was sent the session for another site's page";
        EXPECT_FALSE(scriptCookies(web).contains(RVWebViewController::kCookieName));
        navigation->popViewController(false);
        processEvents();
    }
}

TEST_F(WebPage, ATelephoneLinkGoesToTheDiallerAndANewWindowLinkLoadsInPlace) {
    RVWebViewController* web = open(RVInterfaceConfig::shared().ruleUrl());
    ASSERT_FALSE(seenPage("issue_bill").isEmpty());
    // Taken once the page has reported itself, so that it is the settled address. The telephone
    // link must leave it unchanged: the number goes to the opener, under the telprompt scheme, and
    // nothing is loaded in the view.
    const QUrl before = web->webView()->url();
    ASSERT_TRUE(tapWebElement(web, "tel"));
    ASSERT_TRUE(waitFor([] { return UrlOpener::shared().openedURLs().contains(QUrl("telprompt:10086")); },
                        kWebPagePatienceMs));
    processEvents();
    EXPECT_EQ(web->webView()->url(), before);

    ASSERT_TRUE(tapWebElement(web, "newWindow"));
    // QUrl gives the fragment without its #, so the address ending in #/pages/other/help_center
    // compares equal to this text.
    ASSERT_TRUE(waitFor([&] { return web->webView()->url().fragment() == "/pages/other/help_center"; },
                        kWebPagePatienceMs));
    ASSERT_TRUE(waitFor([&] { return web->title() == "帮助中心"; }, kWebPagePatienceMs));
    // Still the root and one page: the link that asks for a new window has been loaded into the
    // existing view, and no second controller was pushed.
    EXPECT_EQ(navigation->viewControllers().size(), 2);
}

// The pages the demo notices and a shared goods card link to show what their links name.
TEST_F(WebPage, TheDemoDatasPagesShowWhatTheirLinksName) {
    // In the last row everything after the # is a fragment, which a browser does not send to the
    // server. The server sees only index.html, so that title depends on the page's script reading
    // the route.
    const struct {
        const char* path;
        const char* title;
    } pages[] = {
        {"/about/security.htm", "账户安全"},
        {"/about/rules.htm", "奖金结算规则更新公告"},
        {"/about/jobs.htm", "兼职须知"},
        {"/about/help.htm", "联系客服"},
        {"/mobile/H5/index.html#/pages/goods/detail?sku_id=400", "商品详情"},
    };
    for (const auto& page : pages) {
        // The paths begin with a slash and are simply appended, so the base address must not end
        // in one.
        RVWebViewController* web = open(harness.baseUrl().toString() + QString::fromUtf8(page.path));
        EXPECT_TRUE(
            waitFor([&] { return web->title() == QString::fromUtf8(page.title); }, kWebPagePatienceMs))
            << page.path << " shows " << web->title().toStdString();
        navigation->popViewController(false);
        processEvents();
    }
}

TEST_F(WebPage, AFailedLoadShowsTheRetryPlaceholderWhoseRetryReloadsTheLastRequest) {
    // A server is started and destroyed only to obtain a port on which nothing listens any more.
    // The first load then fails at the connection, and a new server can later take the same port,
    // so the retry needs no other address.
    quint16 port = 0;
    {
        PlatformServer gone(PlatformServer::Options{});
        ASSERT_TRUE(gone.listen(0));
        port = gone.port();
    }
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/mobile/embedded/index.html#/pages/other/step").arg(port);
    RVWebViewController* web = open(address);
    ASSERT_TRUE(waitFor([&] { return yf_placeholderContainer(web->view()) != nullptr; }, kWebPagePatienceMs));
    auto* placeholder = yf_placeholderContainer(web->view())->findChild<RVPlaceholderView*>();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->titleLabel()->text(), RVWebViewController::kFailureText);
    // A failed load also clears the progress line, which would otherwise stay where the load broke
    // off.
    EXPECT_EQ(web->topProgressView()->progress(), 0.0);
    // The request is kept after the failure, since it is what the retry button loads again.
    EXPECT_EQ(web->request().port(), port);

    PlatformServer back(PlatformServer::Options{});
    // The server has to listen before the click, because the retry makes its request straight away
    // and would fail again.
    ASSERT_TRUE(back.listen(port));
    QTest::mouseClick(placeholder->expandBtn(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return web->title() == "操作步骤"; }, kWebPagePatienceMs));
    // The title alone would not show this: a successful load also has to take away the placeholder
    // lying over the page.
    EXPECT_EQ(yf_placeholderContainer(web->view()), nullptr);
}

TEST_F(WebPage, AddressesOtherThanHttpAreRefusedWithTheFailureTextAndNothingOfThemRuns) {
    QTemporaryDir folder;
    // The file really exists and has a title, so if it were loaded the title would give it away.
    // The script and the data address set telltale titles of their own in the same way, and all
    // three are looked for below.
    const QString secret = folder.filePath("secret.html");
    {
        // The inner block closes the file, and so writes it out, before any page is asked to load
        // it.
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<title>local secret</title>root:x:0:0");
    }
    const QString addresses[] = {
        QUrl::fromLocalFile(secret).toString(),
        QStringLiteral("javascript:document.title='script ran'"),
        QStringLiteral("data:text/html,<title>data page</title>"),
        QStringLiteral("ftp://127.0.0.1/x"),
    };
    for (const QString& address : addresses) {
        RVWebViewController* web = open(address);
        ASSERT_TRUE(
            waitFor([&] { return yf_placeholderContainer(web->view()) != nullptr; }, kWebPagePatienceMs))
            << address.toStdString();
        auto* placeholder = yf_placeholderContainer(web->view())->findChild<RVPlaceholderView*>();
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->titleLabel()->text(), RVWebViewController::kFailureText);
        // A refused address never becomes a load, so the line must not be left showing one in
        // progress.
        EXPECT_EQ(web->topProgressView()->progress(), 0.0) << address.toStdString();
        // Its retry asks again and is refused again.
        QTest::mouseClick(placeholder->expandBtn(), Qt::LeftButton);
        // Gives the second refusal time to take effect, so that the placeholder found next is not
        // merely the first one before it was removed.
        processEvents(20);
        EXPECT_NE(yf_placeholderContainer(web->view()), nullptr) << address.toStdString();
        // The view itself must never have moved to the refused address: it is either without one
        // or on a blank about page.
        EXPECT_TRUE(web->webView()->url().isEmpty() || web->webView()->url().scheme() == "about")
            << address.toStdString();
        EXPECT_FALSE(web->title() == "local secret" || web->title() == "script ran" ||
                     web->title() == "data page")
            << address.toStdString();
        navigation->popViewController(false);
        processEvents();
    }
}

TEST_F(WebPage, TheProgressLineIgnoresSmallReportsFollowsOthersAndClearsAfterTheEnd) {
    // Time stands under the test's control from before the controller exists, so the delayed
    // clearing of the line happens only when Clock::advance passes its moment.
    VirtualTimeScope time;
    // This controller is never pushed, so no stack takes it over and the test deletes it at the
    // end.
    auto* web = new RVWebViewController();
    web->setUrl(QString());
    web->loadViewIfNeeded();
    processEvents(); // the load starts once the user agent is ready
    RVWebProgressView* line = web->topProgressView();
    struct Step {
        double reported;
        double shownNow;
        double shownAfterATenth;
    };
    // Traced through: 0.3 is shown, then 0.05 and 0.1 change nothing, so 0.1 itself still counts
    // as small. 0.6 moves the line on. 1.0 does not move it, so 0.6 stays for the moment and the
    // line is at 0.0 a tenth of a second later.
    const Step steps[] = {
        {0.3, 0.3, 0.3}, {0.05, 0.3, 0.3}, {0.1, 0.3, 0.3}, {0.6, 0.6, 0.6}, {1.0, 0.6, 0.0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.reported);
        web->estimatedProgressChanged(step.reported);
        EXPECT_DOUBLE_EQ(line->progress(), step.shownNow);
        Clock::advance(0.1);
        EXPECT_DOUBLE_EQ(line->progress(), step.shownAfterATenth);
    }
    // A load that starts before the last one's line went keeps its own line.
    web->estimatedProgressChanged(1.0);
    // The report of 1.0 has left a clearing due within the next tenth of a second. The new 0.4 has
    // to call it off, or the line would read 0.0 after the advance instead of 0.4.
    web->estimatedProgressChanged(0.4);
    Clock::advance(0.1);
    EXPECT_DOUBLE_EQ(line->progress(), 0.4);
    delete web;
}

TEST_F(WebPage, TheShareButtonIsThereOnlyWhenAskedForAndSharesThePageAsAWebPageCard) {
    RVWebViewController* plain = open(RVInterfaceConfig::shared().helpUrl());
    EXPECT_EQ(plain->navigationItem()->rightBarButtonItem(), nullptr);

    auto* web = new RVWebViewController();
    web->setUrl(RVInterfaceConfig::shared().rankUrl());
    // Switched on before the push, like the address, because the button is expected as soon as the
    // page is on the stack.
    web->setIsShareEnable(true);
    navigation->pushViewController(web, false);
    ASSERT_NE(web->navigationItem()->rightBarButtonItem(), nullptr);
    // The card takes its title from the page, so the share has to wait until the page has finished
    // and its title has arrived.
    ASSERT_TRUE(
        waitFor([&] { return web->finishedLoading() && web->title() == "排行榜"; }, kWebPagePatienceMs));
    web->navigationItem()->rightBarButtonItem()->trigger();
    ASSERT_NE(web->shareSheetView(), nullptr);
    QStringList titles;
    for (QAbstractButton* button : web->shareSheetView()->itemButtons()) {
        titles << button->text();
    }
    // The order counts as well as the texts, since the items are pressed by their position: the
    // first is the friend chat.
    EXPECT_EQ(titles, QStringList({"微信好友", "朋友圈", "在Safari中打开", "复制链接"}));
    saveScreenshot(window.get(), "web-share-sheet");

    QTest::mouseClick(web->shareSheetView()->itemButtons().at(0), Qt::LeftButton);
    // The sheet numbers its items differently from the messaging app. The first item is share type
    // 1 here, but arrives at the app as scene 0.
    EXPECT_EQ(web->lastShareType(), 1);
    // The success text appears only after the app has answered, so from here on the share is in
    // the server's record.
    ASSERT_TRUE(waitFor([&] { return hudText(web->view()).contains("分享成功"); }, kWebPagePatienceMs));
    const QJsonArray shares = harness.get("shares").value("shares").toArray();
    ASSERT_EQ(shares.size(), 1);
    const QJsonObject share = shares.at(0).toObject();
    EXPECT_EQ(share.value("scene").toInt(), 0);
    EXPECT_EQ(share.value("title").toString(), "排行榜");
    EXPECT_EQ(share.value("media").toObject().value("type").toString(), "webpage");
    EXPECT_EQ(share.value("media").toObject().value("webpageUrl").toString(),
              RVInterfaceConfig::shared().rankUrl());
    // The test supplies no picture, so the page controller has to attach a thumbnail of its own.
    EXPECT_GT(share.value("thumb_bytes").toInt(), 0);
}

namespace {

// The texts of the elements under the element, depth first, with their roles.
void collectTexts(QAccessibleInterface* element, QList<QPair<QAccessible::Role, QString>>& found,
                  int depth = 0) {
    // The engine changes its tree while it is being walked, so an element may be missing or no
    // longer valid. The depth limit keeps the recursion bounded whatever the tree looks like.
    if (!element || !element->isValid() || depth > 40) {
        return;
    }
    const QString name = element->text(QAccessible::Name).trimmed();
    const QString value = element->text(QAccessible::Value).trimmed();
    // Some elements carry their text as the value and have no name, so the value steps in for an
    // empty name. Elements with neither are still listed, with an empty text, which helps when the
    // list is printed after a failure.
    found.append({element->role(), name.isEmpty() ? value : name});
    for (int i = 0; i < element->childCount(); ++i) {
        collectTexts(element->child(i), found, depth + 1);
    }
}

// The role has to match exactly but the text only in part. A link's words that turn up merely as
// static text do not count as the link.
bool hasElement(const QList<QPair<QAccessible::Role, QString>>& found, QAccessible::Role role,
                const QString& text) {
    for (const auto& [foundRole, foundText] : found) {
        if (foundRole == role && foundText.contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace

// With a screen reader active, the page's own content hangs under the web view in the window's
// tree: its heading, its text, its link and its button, not only the screen's title and back
// button.
TEST_F(WebPage, APagesHeadingTextLinksAndButtonsAreInTheAccessibleTree) {
    RVWebViewController* web = open(RVInterfaceConfig::shared().privacyUrl());
    ASSERT_FALSE(seenPage("privacy").isEmpty());
    // What a screen reader's connection does once the page shows. The offscreen platform has no
    // bridge that would report one active from the start.
    QAccessible::setActive(true);
    // Shared by the three helpers below: each poll fills it anew, the checks search it, and the
    // failure message prints what the last poll found.
    QList<QPair<QAccessible::Role, QString>> found;
    const auto has = [&](QAccessible::Role role, const QString& text) {
        return hasElement(found, role, text);
    };
    // The tree under a view grows as the engine sends it: each wait is for every element asserted.
    const auto complete = [&](const std::function<QWidget*()>& view) {
        return waitFor(
            [&] {
                // Without this the finds of earlier polls would pile up, and an element that had
                // since left the tree would still count as present.
                found.clear();
                collectTexts(QAccessible::queryAccessibleInterface(view()), found);
                return has(QAccessible::Heading, QStringLiteral("隐私协议")) &&
                       has(QAccessible::StaticText, QStringLiteral("采取措施保护您的个人信息安全")) &&
                       has(QAccessible::Link, QStringLiteral("客服电话 10086")) &&
                       has(QAccessible::Button, QStringLiteral("返回"));
            },
            kWebPagePatienceMs);
    };
    const auto seen = [&] {
        QStringList texts;
        for (const auto& [role, text] : found) {
            texts << QStringLiteral("%1 '%2'").arg(int(role)).arg(text);
        }
        return texts.join(", ").toStdString();
    };
    // GoogleTest evaluates the streamed message only when the expectation has failed, so seen()
    // describes the last unsuccessful poll.
    EXPECT_TRUE(complete([&] { return web->webView()->widget(); })) << seen();
    // A screen reader comes to them from the window, past the kit's own views.
    EXPECT_TRUE(complete([&] { return window.get(); })) << seen();
    // The setting holds for the whole process, so it is switched off again for the tests that
    // follow.
    QAccessible::setActive(false);
}

namespace {
// The page's document in the accessible tree under the web view, or null.
QAccessibleInterface* webDocument(QAccessibleInterface* element, int depth = 0) {
    if (!element || !element->isValid() || depth > 12) {
        return nullptr;
    }
    // Engines and platforms may report the page's root under either role, so both are accepted.
    // The search tests an element before its children and returns the outermost document on the
    // first branch that has one.
    if (element->role() == QAccessible::WebDocument || element->role() == QAccessible::Document) {
        return element;
    }
    for (int i = 0; i < element->childCount(); ++i) {
        if (QAccessibleInterface* found = webDocument(element->child(i), depth + 1)) {
            return found;
        }
    }
    return nullptr;
}
} // namespace

// A page pushed with the sliding animation is reported where it is drawn once the slide is over,
// so that a screen reader's highlight and a click on the reported place land on it.
TEST_F(WebPage, APageSlidInIsReportedWhereItIsDrawn) {
    // The page is pushed by hand because open() pushes without the animation, and the slide is the
    // point here.
    auto* web = new RVWebViewController();
    web->setUrl(RVInterfaceConfig::shared().webSiteUrl(QStringLiteral("/about/legalStatement")));
    navigation->pushViewController(web, true);
    // Switched on straight after the push, while the page may still be sliding, so that a place
    // reported too early would have to be corrected afterwards.
    QAccessible::setActive(true);
    QAccessibleInterface* document = nullptr;
    QRect drawn;
    // Both places are read afresh on every poll, as the view is moving and the document may appear
    // only later. The wait ends when their left edges agree, the direction in which the page
    // slides.
    const bool placed = waitFor(
        [&] {
            document = webDocument(QAccessible::queryAccessibleInterface(web->webView()->widget()));
            drawn =
                QRect(web->webView()->widget()->mapToGlobal(QPoint(0, 0)), web->webView()->widget()->size());
            return document && document->rect().left() == drawn.left();
        },
        kWebPagePatienceMs);
    // A document place of -1 in the message stands for no document having been found in the tree.
    EXPECT_TRUE(placed) << "document at " << (document ? document->rect().left() : -1) << ", drawn at "
                        << drawn.left();
    QAccessible::setActive(false);
}
