/*
 * Runs a share as a chain of three asynchronous steps: the server request, the picture load and
 * the share manager's call. Each step starts in the callback of the one before, and a failed
 * request, an unusable picture address or a failed load ends the chain with an error HUD. The host
 * view is held weakly through all of them and serves only to show HUDs.
 */
#include "RVGoodsShare.h"

#include "ImageLoader.h"
#include "RVShareManager.h"
#include "RVUdpNetwork.h"
#include "UIViewHUD.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace {

// The last step, reached once the card has its picture.
void shareCard(const RVShareContentItem& card, const QPointer<QWidget>& host) {
    RVShareManager::shareWithContent(
        card, RVShareManager::FriendChat, [host](int status, const QString& message) {
            // The result can come long after the screen was left; without a host there is nowhere
            // to show it.
            if (!host) {
                return;
            }
            if (status == RVShareManager::Success) {
                rv_showSuccess(host, RVGoodsShare::kSucceededText, RVGoodsShare::kHudSeconds);
            } else if (status == RVShareManager::Failed) {
                rv_showError(host, RVGoodsShare::kFailedText, RVGoodsShare::kHudSeconds);
            } else {
                // A status other than success or failure shows the share manager's own message.
                rv_showError(host, message, RVGoodsShare::kHudSeconds);
            }
        });
}

} // namespace

void RVGoodsShare::shareGoods(const QString& skuId, QWidget* hostView) {
    const QPointer<QWidget> host(hostView);
    if (host) {
        rv_showKJSMessage(host, kLoadingText);
    }
    RVUdpNetwork::shared().reqWithInterface(
        QStringLiteral("tamrino.goods.share"), {{QStringLiteral("sku_id"), skuId}},
        [host](unsigned int status, int, const QString& msg, const QVariant& data) {
            // A refused request shows the server's message in place of the loading text.
            if (status != 0) {
                if (host) {
                    rv_showError(host, msg, kHudSeconds);
                }
                return;
            }
            if (host) {
                // The loading HUD goes before the picture is fetched, so nothing is shown during
                // that load.
                rv_hideHUD(host);
            }
            const QVariantMap reply = data.toMap();
            RVShareContentItem card;
            card.contentType = RVShareContentItem::MiniProgram;
            card.shareTitle = reply.value(QStringLiteral("title")).toString();
            card.miniProgramPath = reply.value(QStringLiteral("path")).toString();
            card.shareUrl = reply.value(QStringLiteral("webpage_url")).toString();
            card.userName = reply.value(QStringLiteral("user_Name")).toString();
            // Strict mode makes a malformed address invalid instead of repairing it. The scheme is
            // tested as well, because a relative address such as "a/b.png" is valid but names no
            // place to load from.
            const QUrl picture(reply.value(QStringLiteral("image_url")).toString(), QUrl::StrictMode);
            if (!picture.isValid() || picture.scheme().isEmpty()) {
                if (host) {
                    rv_showError(host, kPictureFailedText, kHudSeconds);
                }
                return;
            }
            // No context: leaving the screen does not stop the share.
            ImageLoader::shared().loadImage(
                picture, {},
                [host, card](const QImage& image, const QByteArray&, const QString&, ImageCacheType) mutable {
                    if (image.isNull()) {
                        if (host) {
                            rv_showError(host, kPictureFailedText, kHudSeconds);
                        }
                        return;
                    }
                    // The callback owns a copy of the card, and being mutable it may add the
                    // picture to it.
                    card.bigImage = image;
                    shareCard(card, host);
                });
        });
}
