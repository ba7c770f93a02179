#pragma once

#include <QString>
#include <QUrl>

// What a scanned text leads to: a coupon check, a web page (an http or https address with a
// host), or the text itself shown as text. Whether the page gets the session cookie is the web
// container's business: it gives it to the platform's own host only.
class RVScannedText {
public:
    enum class Kind { CouponVerification, WebPage, PlainText };

    [[nodiscard]] static Kind kindOf(const QString& text);
    [[nodiscard]] static QUrl webAddress(const QString& text);

    inline static const QString kCouponPrefix = QStringLiteral("consume_coupon_verification:");
};
