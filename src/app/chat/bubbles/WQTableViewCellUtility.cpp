#include "WQTableViewCellUtility.h"

#include "DeviceProfile.h"
#include "FileSizeText.h"
#include "RVChatCache.h"
#include "RVFileManagerHelper.h"
#include "RVMessageItem.h"
#include "UITableView.h"
#include "WQBaseMessageCell.h"
#include "WQMessageOfFileCell.h"
#include "WQMessageOfGifImageCell.h"
#include "WQMessageOfImageCell.h"
#include "WQMessageOfMapCell.h"
#include "WQMessageOfTextCell.h"
#include "WQMessageOfVideoCell.h"
#include "WQMessageOfVoiceCell.h"
#include "WQMessageUtility.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

QHash<QString, WQTableViewCellUtility::CellFactory>& factories() {
    static QHash<QString, WQTableViewCellUtility::CellFactory> table{
        {QStringLiteral("WQBaseMessageCell"),
         [](const QString& id) { return new WQBaseMessageCell(UITableViewCellStyle::Default, id); }},
        {QStringLiteral("WQMessageOfTextCell"),
         [](const QString& id) { return new WQMessageOfTextCell(UITableViewCellStyle::Default, id); }},
        {QStringLiteral("WQMessageOfImageCell"),
         [](const QString& id) { return new WQMessageOfImageCell(UITableViewCellStyle::Default, id); }},
        {QStringLiteral("WQMessageOfGifImageCell"),
         [](const QString& id) { return new WQMessageOfGifImageCell(UITableViewCellStyle::Default, id); }},
        {QStringLiteral("WQMessageOfVideoCell"),
         [](const QString& id) { return new WQMessageOfVideoCell(UITableViewCellStyle::Default, id); }},
        {QStringLiteral("WQMessageOfVoiceCell"),
         [](const QString& id) { return new WQMessageOfVoiceCell(UITableViewCellStyle::Default, id); }},
        {QStringLiteral("WQMessageOfFileCell"),
         [](const QString& id) { return new WQMessageOfFileCell(UITableViewCellStyle::Default, id); }},
        {QStringLiteral("WQMessageOfMapCell"),
         [](const QString& id) { return new WQMessageOfMapCell(UITableViewCellStyle::Default, id); }},
    };
    return table;
}

int screenWidth() {
    return DeviceProfile::current().screenWidth;
}

} // namespace

QString WQTableViewCellUtility::cellClassNameForMessage(const RVMessageItem& message) {
    switch (RVMessageKind(message.msgType)) {
    case RVMessageKind::Picture:
        return message.filename.toLower().endsWith(QLatin1String(".gif"))
                   ? QStringLiteral("WQMessageOfGifImageCell")
                   : QStringLiteral("WQMessageOfImageCell");
    case RVMessageKind::Location:
        return QStringLiteral("WQMessageOfMapCell");
    case RVMessageKind::File:
        return QStringLiteral("WQMessageOfFileCell");
    case RVMessageKind::ShortVideo:
        return QStringLiteral("WQMessageOfVideoCell");
    case RVMessageKind::Voice:
        return QStringLiteral("WQMessageOfVoiceCell");
    case RVMessageKind::Text:
        return QStringLiteral("WQMessageOfTextCell");
    default:
        return QStringLiteral("WQBaseMessageCell");
    }
}

void WQTableViewCellUtility::registerCellClass(const QString& className, CellFactory factory) {
    factories().insert(className, std::move(factory));
}

WQBaseMessageCell* WQTableViewCellUtility::dequeueReusableWQMessageCellWithMessage(
    const RVMessageItem& message, const IndexPath& indexPath, UITableView* tableView) {
    (void)indexPath;
    const QString identifier = cellClassNameForMessage(message);
    if (auto* cell =
            qobject_cast<WQBaseMessageCell*>(tableView->dequeueReusableCellWithIdentifier(identifier))) {
        return cell;
    }
    const auto it = factories().constFind(identifier);
    if (it != factories().constEnd()) {
        return (*it)(identifier);
    }
    return new WQBaseMessageCell(UITableViewCellStyle::Default, identifier);
}

int WQTableViewCellUtility::textMaxWidth() {
    // The bubble's limit (screen width - 126) less its text insets 12 and 15.
    return screenWidth() - 5 - 73 - 8 - 40 - 12 - 15;
}

double WQTableViewCellUtility::textContentHeight(const RVMessageItem& message, qint64 chatType) {
    auto& cache = RVChatCache::shared();
    const int width = textMaxWidth();
    double height =
        cache.sizeCacheWithFont(kTextFontSize, cache.contentCacheWithMessage(message, 0), width).height();
    const QString quoted =
        cache.applyContentStringWithContent(message.content, chatType == 2 ? message.chatId : 0);
    if (!quoted.isEmpty()) {
        height += cache.sizeCacheWithFont(kTextFontSize, quoted, width).height() + 2;
    }
    return height;
}

double WQTableViewCellUtility::heightForRowWithMessage(const RVMessageItem& message, qint64 chatType) {
    const quint64 category = message.categoryType();
    if (category == 1 || category == 2) {
        return 48;
    }
    const int top = WQBaseMessageCell::bubbleTopInset(chatType, message.isMyMsg);
    const bool named = top == 26;
    switch (RVMessageKind(message.msgType)) {
    case RVMessageKind::Picture: {
        const float mediaHeight =
            WQMessageUtility::calculateCellVideoSizeWithMessage(message).value(1).toFloat();
        return double(mediaHeight) + top + 12 + 4;
    }
    case RVMessageKind::ShortVideo: {
        const int mediaHeight =
            int(WQMessageUtility::calculateCellVideoSizeWithMessage(message).value(1).toFloat());
        return mediaHeight + top;
    }
    case RVMessageKind::Location:
        return named ? 174 : 156;
    case RVMessageKind::File:
        return named ? 98 : 80;
    case RVMessageKind::Voice: {
        const int voiceBase = named ? 78 : 60;
        switch (message.voiceTranslateStatus) {
        case 0:
            return voiceBase;
        case 1:
        case 3:
        case 4:
            return named ? 116 : 98;
        default: {
            const int width = screenWidth() - 121 - 24;
            const int transcript =
                int(RVChatCache::shared()
                        .sizeCacheWithFont(kTextFontSize, message.voiceTranslateText, width)
                        .height());
            return transcript + voiceBase + 38;
        }
        }
    }
    case RVMessageKind::Text:
        return std::max(textContentHeight(message, chatType) + 12, 40.0) + top + 12;
    default:
        return kUnknownKindHeight;
    }
}

QString WQTableViewCellUtility::translateDisplayFileSize(qint64 size) {
    return fileSizeText(size);
}

QString WQTableViewCellUtility::backtrackFileSendState(const RVMessageItem& message) {
    if (message.isMyMsg) {
        switch (message.status) {
        case 0:
            return QStringLiteral("发送成功");
        case 1:
            return QStringLiteral("发送失败");
        case 2:
            return QStringLiteral("发送中");
        case 3:
            return QStringLiteral("排队中");
        default:
            return {};
        }
    }
    const QString path = message.filepath();
    if (!path.isEmpty() && RVFileManagerHelper::existsItemAtPath(path)) {
        return QStringLiteral("已下载");
    }
    if (RVFileManagerHelper::existsItemAtPath(
            RVFileManagerHelper::filePathOfCurrentUserWithFileurl(message.fileurl, message.filename))) {
        return QStringLiteral("已下载");
    }
    return QStringLiteral("未下载");
}
