#include "FuzzEntry.h"

#include "RVNoticeCardText.h"
#include "RVNoticeMessageItem.h"
#include "ServerPictureUrl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

// A pushed or synced notice read into its record and its card texts, as the notice list reads
// them: nothing fails, every colour is a usable one, and a picture the card or the notice group
// names passes the picture rule only as an http(s) address.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const auto notice = RVNoticeMessageItem::fromJson(QVariant(document.object().toVariantMap()));
    if (!notice) {
        return 0;
    }
    for (auto it = notice->tplParamer.cbegin(); it != notice->tplParamer.cend(); ++it) {
        const QString text = RVNoticeCardText::text(it.value());
        const QColor colour = RVNoticeCardText::color(it.value());
        FUZZ_CHECK(colour.isValid());
        const QUrl picture(text);
        if (server_picture_url::isAllowed(picture)) {
            FUZZ_CHECK(picture.scheme() == QLatin1String("http") ||
                       picture.scheme() == QLatin1String("https"));
        }
    }
    const QUrl icon(notice->noticeAvatar);
    FUZZ_CHECK(!server_picture_url::isAllowed(icon) || !icon.isLocalFile());
    return 0;
}
