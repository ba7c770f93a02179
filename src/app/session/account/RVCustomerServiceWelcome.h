#pragma once

#include "RVAccountSellerItem.h"

// The conversation with the seller's customer service: its contact and chat-list row follow
// the seller information, and the welcome message is written when the contact is new.
class RVCustomerServiceWelcome {
public:
    // False (nothing written) when the service uid or conversation id is not a positive number.
    static bool setupWithSeller(const RVAccountSellerItem& seller);

    inline static const QString kWelcomeGuid = QStringLiteral("qwjkidhslbiweqwjkldsopemchdiemck");
    inline static const QString kWelcomeText = QStringLiteral(
        "您好，欢迎使用澜序通，我是您的专属客服，在使用过程中如有什么问题可随时与我进行沟通！");
};
