#pragma once

// A conversation's stored history of every kind of row the chat shows, written straight into the
// signed-in user's store: texts with faces, pictures with their files on disk, voices, files,
// and notices, newest last. Used by the benchmarks of the chat screen; plain() gives text rows of
// one line only, the floor a scrolled chat is measured against.

#include "RVFileManagerHelper.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"

#include <QColor>
#include <QImage>
#include <QStringList>

#include <memory>

namespace mixed_history {

enum class Kinds { Mixed, PlainText };

// The pictures the picture rows show, saved once under the user's image folder; their names.
inline QStringList savePictures(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("history-%1.jpg").arg(i);
        QImage image(960, 720, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 120, 220));
        image.save(RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename(name), "JPG");
        names << name;
    }
    return names;
}

inline std::shared_ptr<RVMessageItem> row(qint64 peer, int i, Kinds kinds, const QStringList& pictures) {
    static const QStringList texts{
        QStringLiteral("好的[微笑]"),
        QStringLiteral("[微笑][微笑] 收到，谢谢老板！这款面霜第 %1 批的口碑真不错，回头客很多"),
        QStringLiteral("今天下午就发货，物流详情看这里 https://lanxu.example/order/%1"),
        QStringLiteral("客服电话 138 0000 %1，工作日九点到六点在线，周末请留言[大笑]，我们会尽快回复。"),
    };
    auto m = std::make_shared<RVMessageItem>();
    m->guid = QStringLiteral("%1%2").arg(peer, 8, 16, QLatin1Char('0')).arg(i, 24, 16, QLatin1Char('0'));
    m->chatId = peer;
    m->isMyMsg = i % 3 == 0;
    m->fromId = m->isMyMsg ? 10001 : peer;
    m->msgid = peer * 1'000'000 + i;
    m->msgTime = 1'600'000'000 + qint64(i) * 45;
    m->isRead = true;
    m->viewed = true;
    if (kinds == Kinds::PlainText) {
        m->content = QStringLiteral("第%1条消息").arg(i);
        return m;
    }
    switch (i % 10) {
    case 3:
    case 7:
        m->msgType = 3;
        m->filename = pictures.isEmpty() ? QStringLiteral("history-0.jpg") : pictures.at(i % pictures.size());
        m->fileurl = QStringLiteral("http://127.0.0.1:1/files/") + m->filename;
        // On disk, as a picture sent or opened before: nothing is downloaded.
        m->setFilepath(RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename(m->filename));
        m->width = 960;
        m->height = 720;
        break;
    case 5:
        m->msgType = 5;
        m->duration = 1 + i % 50;
        m->filename = QStringLiteral("voice-%1.aac").arg(i);
        break;
    case 8:
        m->msgType = 6;
        m->filename = QStringLiteral("报价单-%1.pdf").arg(i);
        m->filesize = 1000 + qint64(i) * 997;
        break;
    case 9:
        m->msgType = 120;
        m->content = QStringLiteral("系统通知：订单 %1 已发货").arg(i);
        break;
    default: {
        const QString& text = texts.at(i % texts.size());
        m->content = text.contains(QStringLiteral("%1")) ? text.arg(i) : text;
        break;
    }
    }
    return m;
}

// Stores count rows for the peer in batches.
inline void store(qint64 peer, int count, Kinds kinds, const QStringList& pictures = {}) {
    RVMessageList batch;
    for (int i = 1; i <= count; ++i) {
        batch.push_back(row(peer, i, kinds, pictures));
        if (batch.size() == 5'000) {
            RVMessageDBHelper::insertMessages(batch);
            batch.clear();
        }
    }
    RVMessageDBHelper::insertMessages(batch);
}

} // namespace mixed_history
