#include "RVScannedText.h"

RVScannedText::Kind RVScannedText::kindOf(const QString& text) {
    if (text.startsWith(kCouponPrefix)) {
        return Kind::CouponVerification;
    }
    return webAddress(text).isValid() ? Kind::WebPage : Kind::PlainText;
}

QUrl RVScannedText::webAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char(' ')) || trimmed.contains(QLatin1Char('\n'))) {
        return {};
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        return {};
    }
    return url;
}
