#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Opens URLs with the desktop's own handlers: the dialler, mail and web addresses go to the
// scheme's default application, the store's app pages to their web pages, and the settings
// address to the desktop's privacy settings. Where the desktop has no handler for a number or
// an address, it is copied to the clipboard and the user is told so; without privacy settings
// the user is told where to allow the device.
class DesktopUrlOpener {
public:
    using Notice = std::function<void(const QString& text)>;

    inline static const QString kNoDialerText = QStringLiteral("没有可拨打电话的应用，号码已复制");
    inline static const QString kNoMailText = QStringLiteral("没有可发送邮件的应用，邮箱地址已复制");
    inline static const QString kNoBrowserText = QStringLiteral("没有可打开网页的应用，网址已复制");
    inline static const QString kNoPrivacySettingsText =
        QStringLiteral("请在系统设置的“隐私”中允许澜序通使用相机、麦克风、位置或照片");

    [[nodiscard]] static bool canOpenURL(const QUrl& url);
    // True when a handler took the URL; the notice tells the user what happened instead.
    static bool openURL(const QUrl& url, const Notice& notice);

    // What goes to the desktop for the URL an app of the phone would open: a store page as its
    // web page, "telprompt:" and "tel://N" as "tel:N".
    [[nodiscard]] static QUrl desktopForm(const QUrl& url);
    // The number of a "tel:" URL, the address of a "mailto:" one; empty for others.
    [[nodiscard]] static QString copyableText(const QUrl& url);

    // The desktop files of privacy settings panels, in the order they are tried.
    [[nodiscard]] static QStringList privacySettingsIds();
};
