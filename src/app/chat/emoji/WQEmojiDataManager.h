#pragma once

#include "WQEmojiGroup.h"
#include "WQMoreMenuItem.h"

#include "Dispatch.h"
#include "UserSession.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>

// The emoji keyboard's data: the built-in face group (faces, system emoji, and the row of the 7
// most used, from the user's recent-emoji table) and the items of the chat's "more" panel.
// Called on the main thread; the groups are built on one serial queue, in call order, and
// handed over on the main thread. The recent row belongs to the signed-in user: it and the
// screen's completion are forgotten when the session ends, and a build that was running then
// is dropped.
class WQEmojiDataManager : public UserSessionService {
public:
    using Completion = std::function<void(const WQEmojiGroupList& groups)>;

    static WQEmojiDataManager& sharedEmojiManager();

    // Builds the group list (the face group alone) with a fresh recent row and hands it to the
    // completion on the main thread. The completion is kept: later recent-row rebuilds report
    // to it too.
    void emojiGroupDataByUserID(const QString& userID, qint64 chatType, Completion complete);
    // Rebuilds the recent row; puts the new face group first in the current list (when there is
    // one) and reports to the kept completion.
    void updateRecentEmoji();

    // The same four items whatever the arguments: photos, camera, file, location.
    void configMoreMenuViewDataSource(qint64 chatType, bool isStaff);
    [[nodiscard]] const QList<WQMoreMenuItem>& moreMenuDataSource() const { return m_moreMenuDataSource; }

    // The face group as last built; built now (with the recent row of the table) when no build
    // has finished yet.
    [[nodiscard]] std::shared_ptr<const WQEmojiGroup> defaultFaceGroup();
    // System emoji key -> character, from "EmojisList".
    [[nodiscard]] const QHash<QString, QString>& emojiCache() const;
    [[nodiscard]] const WQEmojiGroupList& emojiGroupArray() const { return m_emojiGroupArray; }
    [[nodiscard]] const QString& userID() const { return m_userID; }
    [[nodiscard]] qint64 chatType() const { return m_chatType; }

    void userSessionDidEnd() override;

    // Tests: waits until every build asked for so far has been handed over.
    void waitForBuilds();

private:
    WQEmojiDataManager();
    ~WQEmojiDataManager() override;
    WQEmojiDataManager(const WQEmojiDataManager&) = delete;
    WQEmojiDataManager& operator=(const WQEmojiDataManager&) = delete;

    struct Lists;
    [[nodiscard]] static const Lists& lists();
    [[nodiscard]] static std::shared_ptr<const WQEmojiGroup> buildFaceGroup();
    void build(std::function<void(std::shared_ptr<const WQEmojiGroup>)> publish);

    dispatch::SerialQueue m_queue{QStringLiteral("emoji.groups")};
    QList<WQMoreMenuItem> m_moreMenuDataSource;
    QString m_userID;
    qint64 m_chatType = 0;
    Completion m_complete;
    WQEmojiGroupList m_emojiGroupArray;
    std::shared_ptr<const WQEmojiGroup> m_faceGroup;
    int m_buildsPending = 0;
};
