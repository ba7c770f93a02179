#pragma once

#include "MessagingAppDelegate.h"
#include "RVShareContentItem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// The client's one link to the outside messaging app: registration, sharing to a friend chat
// (share type 1) or the timeline (0), sign-in authorisation, and the app's answers coming back
// as opened URLs. Outcomes are a status (0 success, 1 cancelled, 2 refused, 3 failed, 4 not
// installed) and a Chinese text. Main thread.
class RVShareManager : public MessagingAppDelegate {
public:
    using ShareCompletion = std::function<void(int status, const QString& message)>;
    using AuthCompletion = std::function<void(int status, const QString& code, const QString& message)>;

    enum Status { Success = 0, Cancelled = 1, Refused = 2, Failed = 3, NotInstalled = 4 };
    enum ShareType { Timeline = 0, FriendChat = 1 };

    static RVShareManager& sharedManager();

    [[nodiscard]] static bool checkAppInstalled(int platform);
    [[nodiscard]] static QList<int> availableaSharePlatforms();
    static void shareWithContent(const RVShareContentItem& item, int shareType,
                                 ShareCompletion shareCompletionHandler);
    static void shareWithContent(const RVShareContentItem& item, int shareType);
    static void sendWechatAuthRequestWithCompletionHandler(AuthCompletion handler);
    // Whether the messaging app's SDK took the URL (an answer of the app to this client).
    static bool shareManagerHandleOpenURL(const QUrl& url, const QString& sourceApplication);
    bool handleOpenUniversalLink(const QUrl& webpageUrl);

    void onResp(const MessagingAppResp& resp) override;

    // JPEG at quality 1.0, or at 0.6 when that is longer than kThumbLimit bytes.
    [[nodiscard]] static QByteArray thumbnailData(const QImage& image);
    static constexpr qsizetype kThumbLimit = 32768;

    // Where the messaging app's stand-in answers (the platform server).
    static void configureServer(const QUrl& baseUrl);

    inline static const QString kAppIdKey = QStringLiteral("messagingAppId");

private:
    RVShareManager();
    void report(int status, const QString& message) const;

    ShareCompletion m_shareCompletionHandler;
    AuthCompletion m_shareAutoReqCompletionHandler;
};
