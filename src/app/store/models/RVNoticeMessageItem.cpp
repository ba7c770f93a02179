/*
 * Maps a server notice message to a record, describes how that record is stored, and words its
 * time for display. fromJson() fills the members from dotted paths into the message, and binding()
 * names those that become columns. The read state comes from the message alone: it is not bound,
 * so a record made from a row starts with viewed false.
 */
#include "RVNoticeMessageItem.h"

#include "Clock.h"
#include "JsonReader.h"

#include <QLocale>

#include <cmath>

QString RVNoticeMessageItem::displayTime() const {
    // The time is in seconds and may carry a fraction, so it is scaled before rounding down: 1.5
    // becomes 1500 ms.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(time * 1000.0)));
    // Both moments must be in local time, or the calendar days compared below could differ near
    // midnight.
    const QDateTime now = Clock::now().toLocalTime();
    const QDate day = when.date();
    if (day == now.date()) {
        return when.toString(QStringLiteral("HH:mm"));
    }
    // Yesterday goes by the calendar and not by elapsed hours: a notice of 23:59 read at 00:01 is
    // already yesterday's.
    if (day == now.date().addDays(-1)) {
        return when.toString(QStringLiteral("昨天 HH:mm"));
    }
    // Here elapsed time counts, rounded down: 5.9 days gives 5 and still shows the weekday, while
    // 6.0 days gives the full date. A time on a later day gives a negative count and so also takes
    // the weekday form.
    const double wholeDays = std::floor((Clock::nowSeconds() - time) / 86400.0);
    if (wholeDays > 5) {
        return when.toString(QStringLiteral("yyyy年MM月dd日 HH:mm"));
    }
    // The locale is named so that the weekday comes out in Chinese whatever the system language
    // is.
    return QLocale(QLocale::Chinese, QLocale::China).toString(when, QStringLiteral("dddd HH:mm"));
}

std::shared_ptr<RVNoticeMessageItem> RVNoticeMessageItem::fromJson(const QVariant& input) {
    const auto object = JsonReader::messageObjectFrom(input);
    if (!object) {
        return nullptr;
    }
    const JsonReader json(*object);
    auto notice = std::make_shared<RVNoticeMessageItem>();
    json.read(QStringLiteral("content.tpl_id"), notice->tplId);
    json.read(QStringLiteral("content.tpl_data"), notice->tplParamer);
    // This list lies inside the tpl_data object read just above, so it is available both within
    // tplParamer and on its own.
    json.read(QStringLiteral("content.tpl_data.key_link"), notice->tplLinkList);
    json.read(QStringLiteral("content.link_data"), notice->linkParamer);
    json.read(QStringLiteral("content.title"), notice->title);
    json.read(QStringLiteral("content.msg_type"), notice->msgType);
    json.read(QStringLiteral("content.time"), notice->time);
    json.read(QStringLiteral("msgid"), notice->messageId);
    json.read(QStringLiteral("version"), notice->versionId);
    json.read(QStringLiteral("code"), notice->messageCode);
    json.read(QStringLiteral("content.msg_type_name"), notice->noticeName);
    json.read(QStringLiteral("content.msg_type_ico"), notice->noticeAvatar);
    json.read(QStringLiteral("read_state"), notice->viewed);
    return notice;
}

const orm::Binding<RVNoticeMessageItem>& RVNoticeMessageItem::binding() {
    using T = RVNoticeMessageItem;
    // Built on the first call and shared afterwards. The index starts with msgType and continues
    // with messageId, which suits reading the notices of one type in id order.
    static const orm::Binding<T> instance(
        {
            orm::field("tplId", &T::tplId),
            orm::field("tplParamer", &T::tplParamer),
            orm::field("tplLinkList", &T::tplLinkList),
            orm::field("linkParamer", &T::linkParamer),
            orm::field("title", &T::title),
            orm::field("msgType", &T::msgType),
            orm::field("time", &T::time),
            orm::field("messageId", &T::messageId),
            orm::field("versionId", &T::versionId),
            orm::field("messageCode", &T::messageCode),
            orm::field("noticeName", &T::noticeName),
            orm::field("noticeAvatar", &T::noticeAvatar),
        },
        {QStringLiteral("messageId")},
        {{QStringLiteral("_multiIndexSubfix"), {QStringLiteral("msgType"), QStringLiteral("messageId")}}});
    return instance;
}
