#pragma once

#include <QString>

// One chip of the composer's quick-menu row: whether a gift, a traffic package or a coupon has
// been claimed.
struct RVInputMenuItem {
    enum Type : quint64 { Gift = 0, Traffic = 1, Coupon = 2 };

    quint64 type = Gift;
    bool isSend = false;
    quint64 status = 0; // 0 not yet claimed, 1 claimed, any other used up

    // The status text, whatever title was stored: the chip is measured for it.
    [[nodiscard]] QString title() const {
        if (status == 0) {
            return QStringLiteral("未领");
        }
        return status == 1 ? QStringLiteral("已领") : QStringLiteral("已核销");
    }
    void setTitle(const QString& title) { m_storedTitle = title; }

private:
    QString m_storedTitle;
};
