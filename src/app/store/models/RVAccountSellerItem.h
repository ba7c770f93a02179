#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

// The seller the user belongs to and its customer-service contact.
struct RVAccountSellerItem {
    QString sellerId;
    QString sellerName;
    QString overage;
    QString loseMoneyRatio;
    QString keepMoneyRatio;
    QString keepRatio;
    QString loseRatio;
    QString brandId;
    QString brandName;
    QString brandLogo;
    bool isOpenLumra = false;
    QString serviceName;
    QString servicePhone;
    QString serviceLogo;
    QString serviceUid; // decimal text
    QString serviceGid; // decimal text

    // From the server's "seller_info" object.
    [[nodiscard]] static std::shared_ptr<RVAccountSellerItem> fromJson(const QJsonObject& object);
    // The archive stored in the account row: every field under its own name.
    [[nodiscard]] QJsonObject archive() const;
    [[nodiscard]] static std::shared_ptr<RVAccountSellerItem> fromArchive(const QJsonObject& archive);
};
