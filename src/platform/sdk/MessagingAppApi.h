#pragma once

#include "MessagingAppObjects.h"

#include <QString>
#include <QUrl>

#include <functional>

class MessagingAppDelegate;
class UIViewController;

// The outside messaging app's SDK. Requests are handed to the app (its stand-in is the
// platform server, which records them); the app's answer comes back later as a URL opened in
// this app (scheme: the app id), which the app delegate passes to handleOpenURL. Main thread.
class MessagingAppApi {
public:
    using SentCompletion = std::function<void(bool sent)>;

    static bool registerApp(const QString& appId, const QString& universalLink);
    [[nodiscard]] static bool isRegistered();
    [[nodiscard]] static bool isAppInstalled();
    // The completion says whether the request reached the app.
    static void sendReq(const SendMessageToAppReq& request, SentCompletion completion);
    static void sendAuthReq(const SendAuthReq& request, UIViewController* viewController,
                            MessagingAppDelegate* delegate, SentCompletion completion);
    // True only for a URL of the app's own answers; its response then goes to the delegate.
    static bool handleOpenURL(const QUrl& url, MessagingAppDelegate* delegate);
    static bool handleOpenUniversalLink(const QUrl& webpageUrl, MessagingAppDelegate* delegate);

    // The environment: where the app's stand-in answers, whether it is installed, and how the
    // system opens this app with the app's answer (the application delegate's open-URL entry).
    static void setServiceUrl(const QUrl& url);
    static void setAppInstalled(bool installed);
    static void setOpenURLInApplication(std::function<void(const QUrl& url)> open);
    // Forgets registration and settings (tests).
    static void reset();

    // The answer URL for a response, as the app forms it.
    [[nodiscard]] static QUrl answerUrl(const MessagingAppResp& resp);
};
