#pragma once

#include "Clock.h"
#include "RVChatListItem.h"

#include <QPoint>
#include <QTest>
#include <QWidget>

namespace conversations_test {

// A finger drag in steps of a frame of virtual time.
inline void drag(QWidget* target, QPoint from, QPoint to, int steps = 6) {
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
        Clock::advance(1.0 / 60.0);
        QTest::mouseMove(target, from + (to - from) * i / steps);
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, to);
}

inline RVChatListItem chatRow(qint64 groupId, const QString& nickname, int unread = 0,
                              qint64 time = 1'700'000'000) {
    RVChatListItem row;
    row.groupId = groupId;
    row.contactId = groupId;
    row.nickname = nickname;
    row.unReadCount = unread;
    row.lastMsgTime = time;
    row.content = QStringLiteral("你好");
    return row;
}

inline RVChatListItem noticeRow(qint64 type, const QString& name, int unread = 0) {
    RVChatListItem row;
    row.groupId = type;
    row.categoryType = 1;
    row.nickname = name;
    row.unReadCount = unread;
    row.lastMsgTime = 1'700'000'000;
    return row;
}

} // namespace conversations_test
