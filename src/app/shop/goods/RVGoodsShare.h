#pragma once

#include <QString>

class QWidget;

// Sends one goods SKU to a friend chat of the outside messaging app as a mini-program card:
// asks the server for the card, loads its picture, hands both to the share manager, and shows
// every outcome as a HUD on the host view (skipped once the host is gone; the share still goes).
class RVGoodsShare {
public:
    static void shareGoods(const QString& skuId, QWidget* hostView);

    inline static const QString kLoadingText = QStringLiteral("获取分享内容");
    inline static const QString kPictureFailedText = QStringLiteral("分享图片加载失败");
    inline static const QString kSucceededText = QStringLiteral("分享成功");
    inline static const QString kFailedText = QStringLiteral("分享失败");
    static constexpr double kHudSeconds = 2.0;
};
