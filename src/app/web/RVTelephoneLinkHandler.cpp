/*
 * Receives "tel" links from the desktop services, rewrites them and opens them through UrlOpener.
 */
#include "RVTelephoneLinkHandler.h"

#include "UrlOpener.h"

#include <QDesktopServices>

void RVTelephoneLinkHandler::install() {
    static RVTelephoneLinkHandler* handler = [] {
        auto* created = new RVTelephoneLinkHandler();
        // The slot is looked up by this name at run time, so renaming the method means changing
        // the text too.
        QDesktopServices::setUrlHandler(QStringLiteral("tel"), created, "openTelephoneUrl");
        return created;
    }();
    (void)handler;
}

QUrl RVTelephoneLinkHandler::dialUrl(const QUrl& telephoneLink) {
    // Without its scheme, "tel:123" leaves "123".
    return UrlOpener::telephoneURL(QStringLiteral("telprompt"), telephoneLink.toString(QUrl::RemoveScheme));
}

void RVTelephoneLinkHandler::openTelephoneUrl(const QUrl& url) {
    UrlOpener::shared().openURL(dialUrl(url));
}
