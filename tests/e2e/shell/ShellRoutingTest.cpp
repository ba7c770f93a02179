// Tapped notifications and route dictionaries reaching screens.
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "CommandRegistry.h"
#include "GoodsCatalog.h"
#include "NoticeTemplates.h"
#include "PlatformServer.h"
#include "RVChatScreen.h"
#include "RVContactItem.h"
#include "RVControllerPushHelper.h"
#include "RVGoodsDetailController.h"
#include "RVScreenRegistry.h"
#include "RVTabBarController.h"
#include "ServerContext.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "UserNotificationCenter.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <string>
#include <vector>

using namespace testing_support;

namespace {

// Nests the value as aps, rvPush, pushUrl. It takes a QVariant rather than a string so that a test
// can also send something that is not text, such as the number 42.
QVariantMap tapPayload(const QVariant& pushUrl) {
    return {{"aps", QVariantMap{{"rvPush", QVariantMap{{"pushUrl", pushUrl}}}}}};
}

QString route(const QString& page, const QString& key1 = {}) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"page", page}, {"key1", key1}}).toJson(QJsonDocument::Compact));
}

// Keeps the argument its factory received, so a test can tell from the type which screen was
// opened and from the field what the route handed over.
class RouteScreen : public UIViewController {
public:
    explicit RouteScreen(QString argument) : argument(std::move(argument)) {}
    QString argument;
};

// Records what the push helper configures on a chat screen. The defaults 0, 0 and false differ
// from the values the chat test expects (7, 1 and true), so those checks hold only if the setters
// really ran.
class ChatScreen : public UIViewController, public RVChatScreen {
public:
    void configCurrentChatViewController(const RVContactItem& contact, int type) override {
        contactId = contact.contactId;
        chatType = type;
    }
    void setAllowsSendVoice(bool allows) override { voice = allows; }
    qint64 contactId = 0;
    int chatType = 0;
    bool voice = false;
};

// Both ids carry the same number; ChatScreen records only contactId.
RVContactItem contactWithId(qint64 id) {
    RVContactItem contact;
    contact.contactId = id;
    contact.groupId = id;
    return contact;
}

} // namespace

class ShellRouting : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // One factory serves both names. It returns a bare new object, so whoever receives the
        // screen has to give it an owner or release it.
        const auto make = [](const QString& argument) { return new RouteScreen(argument); };
        RVScreenRegistry::registerScreen("RVMineController", make);
        // The false registers the name without opening it to routes: the tests below expect a
        // route to it to be refused just like an unknown name, although a factory exists.
        RVScreenRegistry::registerScreen("RVSecretSettingsController", make, false);
    }
    void TearDown() override {
        // The registry is reached through static calls and is not part of the fixture object, so
        // the names have to be taken out again or they would still be registered for the next
        // test.
        for (const char* name : {"RVMineController", "RVSecretSettingsController"}) {
            RVScreenRegistry::unregisterScreen(name);
        }
        ShellFixture::TearDown();
    }
    // The cast gives null if the selected tab is not a navigation controller. Callers use the
    // result unchecked, so they rely on the selected tab being one.
    UINavigationController* selectedStack() const {
        return qobject_cast<UINavigationController*>(tabBar()->selectedViewController());
    }
    // Lets pushes finish their animation.
    static void settle() { advanceFor(0.6); }
    // The result tells that the tap was delivered, not that a route was followed; the ignored
    // routes below return true as well. What a route did has to be read from the tab index and the
    // stacks.
    bool tap(const QVariant& pushUrl) {
        return UserNotificationCenter::current().deliverTap(tapPayload(pushUrl));
    }
};

TEST_F(ShellRouting, HomeRouteReturnsToTheHomeTabAndUnknownOrBrokenRoutesDoNothing) {
    VirtualTimeScope time;
    launchSignedIn();
    // The home stack shows a pushed page; the messages tab is selected.
    auto* homeStack = qobject_cast<UINavigationController*>(tabBar()->viewControllers().at(0));
    homeStack->pushViewController(new UIViewController(), false);
    // Starting on tab 2 makes any reaction visible: a tab route would change the index to 0 or 1,
    // and a screen route would raise this stack's depth from 1 to 2.
    tabBar()->setSelectedIndex(2);
    processEvents();

    // The inputs fail at different stages: names that may not be opened, JSON lacking its closing
    // brace, a value that is not text, JSON whose top level is an array, and a page that is a
    // number.
    const QVariant ignored[] = {
        route("NoSuchScreenController"),
        route("RVSecretSettingsController"),
        route(""),
        QStringLiteral("{\"page\": \"vesk://index\""),
        QStringLiteral(""),
        42,
        QStringLiteral("[\"vesk://index\"]"),
        QStringLiteral("{\"page\": 7}"),
    };
    for (const QVariant& pushUrl : ignored) {
        EXPECT_TRUE(tap(pushUrl)) << qPrintable(pushUrl.toString());
        processEvents();
        EXPECT_EQ(tabBar()->selectedIndex(), 2) << qPrintable(pushUrl.toString());
        EXPECT_EQ(selectedStack()->viewControllers().size(), 1) << qPrintable(pushUrl.toString());
    }
    // A payload with no rvPush entry is accepted in the same way.
    EXPECT_TRUE(UserNotificationCenter::current().deliverTap({{"aps", QVariantMap{{"other", 1}}}}));

    // The home route pops the stack the user is on and selects home.
    selectedStack()->pushViewController(new UIViewController(), false);
    processEvents();
    tap(route("vesk://index"));
    processEvents();
    EXPECT_EQ(tabBar()->selectedIndex(), 0);
    // The messages stack is looked up by its index because selectedStack() now answers with the
    // home stack. Its depth went from 2 back to 1.
    EXPECT_EQ(
        qobject_cast<UINavigationController*>(tabBar()->viewControllers().at(2))->viewControllers().size(),
        1);
    tap(route("vesk://findJob/index"));
    processEvents();
    EXPECT_EQ(tabBar()->selectedIndex(), 1);
    saveScreenshot(delegate->window(), "shell-routed-jobs");
}

TEST_F(ShellRouting, ScreenRoutesPushOnTheStackOnScreenOnlyWhenNothingIsPresented) {
    VirtualTimeScope time;
    launchSignedIn();
    tap(route("vesk://goods/details", "sku-88"));
    settle();
    // The goods detail is the application's own screen.
    auto* goods = qobject_cast<RVGoodsDetailController*>(selectedStack()->topViewController());
    ASSERT_NE(goods, nullptr);
    // The route's key1 arrives as the screen's skuId.
    EXPECT_EQ(goods->skuId(), "sku-88");

    tap(route("RVMineController"));
    settle();
    // RouteScreen declares no Q_OBJECT, so qobject_cast could not tell it from its base class;
    // dynamic_cast can.
    auto* mine = dynamic_cast<RouteScreen*>(selectedStack()->topViewController());
    ASSERT_NE(mine, nullptr);
    // The two classes are unrelated siblings, so the pointers are compared as their common base.
    EXPECT_NE(static_cast<UIViewController*>(mine), static_cast<UIViewController*>(goods));
    EXPECT_EQ(mine->argument, "");

    // While a dialog is presented, a tapped route is dropped.
    tabBar()->showAlertControllerWithForceExist(false, "说明", "2.0.0", "");
    processEvents();
    // This has to stop the test, because without a presented dialog the checks below would say
    // nothing about dropped routes.
    ASSERT_NE(presented(), nullptr);
    // Taken with the goods and RVMineController screens still pushed, so either tap would show:
    // the first by adding a screen, the second by popping to the root.
    const qsizetype depth = selectedStack()->viewControllers().size();
    tap(route("RVMineController"));
    tap(route("vesk://index"));
    settle();
    EXPECT_EQ(selectedStack()->viewControllers().size(), depth);
    // Home was already selected, so a home route that got through would show in the depth above
    // rather than here.
    EXPECT_EQ(tabBar()->selectedIndex(), 0);
}

TEST_F(ShellRouting, ResolutionAnswersOnceForEveryKindOfPayload) {
    VirtualTimeScope time;
    // The expected answer: success is the flag given to the callback, screen tells whether a
    // controller comes with it. The two are separate, since a payload can succeed without yielding
    // a screen.
    struct Case {
        QVariant payload;
        bool success;
        bool screen;
    };
    // Here the route is passed as a ready map, not as the JSON text a notification holds.
    const auto dict = [](const QString& page) { return QVariant(QVariantMap{{"page", page}}); };
    // A list or a map without a page counts as success with no screen, a page that names a screen
    // routes may not open counts as failure, and only a routable name yields both success and a
    // screen.
    const Case cases[] = {
        {QVariant(QVariantList{"vesk://index"}), true, false},
        {QVariant(QVariantMap()), true, false},
        {dict(""), true, false},
        {dict("NoSuchScreenController"), false, false},
        {dict("RVSecretSettingsController"), false, false},
        {dict("RVMineController"), true, true},
    };
    // Without the tab bar as root nothing resolves.
    launch();
    // Even a routable name answers with success and a null controller here, and exactly once.
    int calls = 0;
    RVControllerPushHelper::getTargetControllerWithPushInfo(dict("RVMineController"),
                                                            [&](bool ok, UIViewController* c) {
                                                                ++calls;
                                                                EXPECT_TRUE(ok);
                                                                EXPECT_EQ(c, nullptr);
                                                            });
    EXPECT_EQ(calls, 1);
    // Ends the first launch so that the signed-in launch below starts afresh.
    endProcess();

    launchSignedIn();
    for (const Case& c : cases) {
        // Counted per case and checked right after the call, so the callback must run before the
        // call returns. A missing answer leaves 0 and a repeated one gives 2.
        int answers = 0;
        RVControllerPushHelper::getTargetControllerWithPushInfo(
            c.payload, [&](bool ok, UIViewController* controller) {
                ++answers;
                EXPECT_EQ(ok, c.success);
                EXPECT_EQ(controller != nullptr, c.screen);
                // The screen is only resolved here, never pushed, so no stack owns it and the test
                // has to release it. The call is also made with null in the cases that yield no
                // screen.
                UIViewController::releaseIfUnowned(controller);
            });
        EXPECT_EQ(answers, 1) << qPrintable(c.payload.toString());
    }
}

TEST_F(ShellRouting, OpeningAChatReusesTheChatScreenOfTheStack) {
    VirtualTimeScope time;
    launchSignedIn();
    // After launch, which registers the real chat screen.
    RVScreenRegistry::registerScreen(
        "WQMT_BaseChatController", [](const QString&) { return new ChatScreen(); }, false);
    UINavigationController* stack = selectedStack();

    // No chat screen on the stack: a new one is pushed, voice on, one-to-one.
    auto* first = dynamic_cast<ChatScreen*>(
        RVControllerPushHelper::chatViewCtlWithContactItem(contactWithId(7), stack, false));
    ASSERT_NE(first, nullptr);
    settle();
    EXPECT_EQ(stack->topViewController(), first);
    EXPECT_TRUE(first->voice);
    EXPECT_EQ(first->chatType, 1);
    EXPECT_EQ(first->contactId, 7);

    // From a screen above it, the same chat screen comes back with the new contact.
    stack->pushViewController(new UIViewController(), false);
    settle();
    // Returning the same pointer shows that the existing screen was reconfigured, its contact
    // changing from 7 to 8, instead of a second one being built.
    EXPECT_EQ(RVControllerPushHelper::chatViewCtlWithContactItem(contactWithId(8), stack, false), first);
    settle();
    EXPECT_EQ(stack->topViewController(), first);
    EXPECT_EQ(first->contactId, 8);
    // Root, chat and the plain screen made 3; going back to the chat leaves 2. Pushing the chat
    // again would have given 4.
    EXPECT_EQ(stack->viewControllers().size(), 2);

    // Replacing the top controller when the stack holds no chat screen.
    stack->popToRootViewController(false);
    stack->pushViewController(new UIViewController(), false);
    settle();
    auto* replacing = RVControllerPushHelper::chatViewCtlWithContactItem(contactWithId(9), stack, true);
    settle();
    // The stack held the root and one plain screen. With true as the last argument the chat takes
    // the plain screen's place, so the depth stays 2; a push would make it 3.
    EXPECT_EQ(stack->viewControllers().size(), 2);
    EXPECT_EQ(stack->topViewController(), replacing);
    // Removed here because TearDown only unregisters the two names that SetUp added.
    RVScreenRegistry::unregisterScreen("WQMT_BaseChatController");
}

// Every link of the demo data leads to what it names: a screen that routes may open, a page that
// the server serves and its H5 stand-in shows by name, goods the shop has, a picture it draws.
TEST_F(ShellRouting, EveryLinkOfTheDemoDataLeadsToWhatItNames) {
    VirtualTimeScope time;
    launchSignedIn();
    const QUrl base = harness.baseUrl();
    ServerContext& server = harness.server().context();
    // The where text names the origin of a link, so that a failure in the shared loop below can be
    // traced to its notice or advert.
    struct Link {
        QString where;
        QVariantMap route;
    };
    std::vector<Link> links;
    QStringList pictures;
    for (const QJsonValue& row : server.store.table(notice_templates::kTable)) {
        const QString tpl = row["tpl_id"].toString();
        // Rendered with this server's base address, which is what lets the checks below recognise
        // and fetch the addresses inside.
        const QJsonObject notice = notice_templates::content(server.store, tpl, true, base.toString());
        links.push_back({"notice " + tpl, notice["link_data"].toObject().toVariantMap()});
        const QJsonObject fields = notice["tpl_data"].toObject();
        // A notice can carry further routes in its rows. Without key_link the array is empty and
        // the loop does nothing.
        for (const QJsonValue& extra : fields["key_link"].toArray()) {
            links.push_back({"a row of notice " + tpl, extra.toObject().toVariantMap()});
        }
        // A field counts as a picture when its text starts with the server's address. The key_link
        // entry is an array, so asking it for text gives an empty string and it is passed over.
        for (const QJsonValue& field : fields) {
            if (field["text"].toString().startsWith(base.toString())) {
                pictures << field["text"].toString();
            }
        }
    }
    const GoodsCatalog& shop = GoodsCatalog::shared();
    for (const QJsonValue& advert : shop.adverts(base)) {
        links.push_back(
            {"advert " + advert["adv_id"].toString(), advert["link_data"].toObject().toVariantMap()});
        pictures << advert["img_url"].toString();
    }
    for (const QJsonValue& award : shop.awards(base)) {
        pictures << award["head_url"].toString();
    }
    // Guards against an empty or shrunken collection, with which the loops below would pass
    // without checking much.
    ASSERT_GT(links.size(), 8u);

    // "" when the address is a page of this server that the stand-in shows by its name: the last
    // part of the fragment, else the file's name; else what is wrong.
    const auto pageProblem = [&](const QString& address) -> std::string {
        const QUrl url(address);
        // With path, query and fragment removed, what remains must equal the base, so an address
        // on another host or port is reported before anything is fetched.
        if (url.adjusted(QUrl::RemovePath | QUrl::RemoveFragment | QUrl::RemoveQuery) != base) {
            return "not a page of this server: " + address.toStdString();
        }
        // Only the path is requested; the fragment is evaluated below from the address itself.
        const auto page = harness.http("GET", url.path());
        if (page.status != 200) {
            return "answered " + std::to_string(page.status) + ": " + address.toStdString();
        }
        // A page shows a name when its body contains the name followed by a colon, a space and an
        // opening bracket, as in "detail: [".
        const auto shows = [&](const QString& name) { return page.body.contains((name + ": [").toUtf8()); };
        // Takes what follows the last slash and cuts it at the question mark: the fragment
        // "/goods/detail?id=5" becomes "detail?id=5" and then "detail".
        const QString named = url.fragment().section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0);
        const QString file = url.fileName().remove(QStringLiteral(".htm"));
        return shows(named) || shows(file)
                   ? ""
                   : "the page shows neither " + named.toStdString() + " nor " + file.toStdString();
    };
    const auto call = [&](const char* cmd, const QString& sku) {
        // Runs the command's handler directly, without an HTTP request. The lookup result is used
        // unchecked, so the command must be registered.
        return server.commands.find(cmd)->handler(CommandRequest{0, {{"sku_id", sku}}, server});
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.where.toStdString());
        const QString page = link.route.value("page").toString();
        const QString argument = link.route.value("key1").toString();
        // These routes select a tab and yield no screen, so they must skip the resolution below,
        // which demands one.
        if (page == RVControllerPushHelper::kRouteHome || page == RVControllerPushHelper::kRouteFindJob) {
            continue; // a tab of the tab bar
        }
        if (page == RVControllerPushHelper::kRouteWebView) {
            EXPECT_EQ(pageProblem(argument), "");
        } else if (page == RVControllerPushHelper::kRouteGoodsDetails) {
            // Code 0 means the server found the goods for this sku. The page offered for sharing
            // them then has to pass the same page check as a web link.
            const Envelope goods = call("tamrino.goods.detail", argument);
            EXPECT_EQ(goods.code.toInt(), 0) << argument.toStdString() << ": " << goods.msg.toStdString();
            const Envelope shared = call("tamrino.goods.share", argument);
            EXPECT_EQ(pageProblem(shared.data["webpage_url"].toString()), "") << "its shared page";
        } else {
            EXPECT_TRUE(RVScreenRegistry::isRoutable(page)) << page.toStdString();
        }
        int answers = 0;
        RVControllerPushHelper::getTargetControllerWithPushInfo(
            link.route, [&](bool ok, UIViewController* screen) {
                ++answers;
                // Stricter than the resolution test: success without a screen is not enough, since
                // a link in the demo data has to open something.
                EXPECT_TRUE(ok && screen) << page.toStdString();
                UIViewController::releaseIfUnowned(screen);
            });
        EXPECT_EQ(answers, 1);
    }
    for (const QString& picture : pictures) {
        const auto drawn = harness.http("GET", QUrl(picture).path());
        EXPECT_EQ(drawn.status, 200) << picture.toStdString();
        // A 200 status alone does not prove a picture; QImage is null when the body cannot be
        // decoded as one.
        EXPECT_FALSE(QImage::fromData(drawn.body).isNull()) << picture.toStdString();
    }
}
