/*
 * Builds the keyboard's face group off the main thread and hands it over there. Each build reads
 * the recent emojis afresh and joins them to the shipped lists, which are made once and then only
 * read. The members are touched on the main thread alone; the queue's work uses just the session
 * token and static data. A build carries the token of the session that asked for it and publishes
 * nothing once that session is over.
 */
#include "WQEmojiDataManager.h"

#include "WQEmojiBundle.h"
#include "WQEmojiFaceGroupBuilder.h"

#include "RVEmojiDBHelper.h"

#include <QCoreApplication>

// The shipped lists as the builders need them, read once per process.
struct WQEmojiDataManager::Lists {
    WQEmojiRow faces;
    WQEmojiRow systemEmoji;
    QHash<QString, QString> emojiCache;
};

WQEmojiDataManager& WQEmojiDataManager::sharedEmojiManager() {
    // Created once and never deleted, so the builds may capture a bare this. Registering it as a
    // service is what brings userSessionDidEnd here.
    static auto* manager = [] {
        auto* created = new WQEmojiDataManager();
        UserSession::addService(created);
        return created;
    }();
    return *manager;
}

WQEmojiDataManager::WQEmojiDataManager() = default;
WQEmojiDataManager::~WQEmojiDataManager() = default;

const WQEmojiDataManager::Lists& WQEmojiDataManager::lists() {
    static const Lists lists = [] {
        Lists built;
        built.faces = WQEmojiFaceGroupBuilder::faces(WQEmojiBundle::faceList());
        built.systemEmoji = WQEmojiFaceGroupBuilder::systemEmoji(WQEmojiBundle::emojisList());
        for (const auto& [key, character] : WQEmojiBundle::emojisList()) {
            built.emojiCache.insert(key, character);
        }
        return built;
    }();
    return lists;
}

std::shared_ptr<const WQEmojiGroup> WQEmojiDataManager::buildFaceGroup() {
    const Lists& shipped = lists();
    return WQEmojiFaceGroupBuilder::faceGroup(
        shipped.faces, shipped.systemEmoji,
        WQEmojiFaceGroupBuilder::recentRow(RVEmojiDBHelper::selectRecentEmojis(), shipped.faces,
                                           shipped.emojiCache));
}

// The session is checked twice: on the queue, to spare reading the table for a user who has left,
// and again on the main thread, since the session may end between the two.
void WQEmojiDataManager::build(std::function<void(std::shared_ptr<const WQEmojiGroup>)> publish) {
    const UserSession::Token session = UserSession::currentToken();
    ++m_buildsPending;
    m_queue.async([this, session, publish = std::move(publish)] {
        auto group = UserSession::isCurrent(session) ? buildFaceGroup() : nullptr;
        dispatch::mainAsync([this, session, group = std::move(group), publish] {
            // Counted down before the checks, so a dropped build also ends the wait in
            // waitForBuilds.
            --m_buildsPending;
            if (group && UserSession::isCurrent(session)) {
                m_faceGroup = group;
                publish(group);
            }
        });
    });
}

void WQEmojiDataManager::emojiGroupDataByUserID(const QString& userID, qint64 chatType, Completion complete) {
    m_userID = userID;
    m_chatType = chatType;
    m_complete = std::move(complete);
    build([this](const std::shared_ptr<const WQEmojiGroup>& group) {
        m_emojiGroupArray = {group};
        // The completion is looked up at delivery: after two quick calls, both builds report to
        // the second call's completion.
        if (m_complete) {
            m_complete(m_emojiGroupArray);
        }
    });
}

void WQEmojiDataManager::updateRecentEmoji() {
    build([this](const std::shared_ptr<const WQEmojiGroup>& group) {
        // With no list yet, the new group is kept only as m_faceGroup, and the completion gets the
        // empty list. If a first build is still queued, the serial order delivers it before this
        // one.
        if (!m_emojiGroupArray.isEmpty()) {
            WQEmojiGroupList groups = m_emojiGroupArray;
            groups[0] = group;
            m_emojiGroupArray = std::move(groups);
        }
        if (m_complete) {
            m_complete(m_emojiGroupArray);
        }
    });
}

void WQEmojiDataManager::configMoreMenuViewDataSource(qint64, bool) {
    using Item = WQMoreMenuItem;
    m_moreMenuDataSource = {
        Item::createByType(Item::Photo, QStringLiteral("图片"),
                           QStringLiteral("icon_chatting_more_image_normal"),
                           QStringLiteral("icon_chatting_more_image_high")),
        Item::createByType(Item::Camera, QStringLiteral("拍摄"),
                           QStringLiteral("icon_chatting_more_camera_normal"),
                           QStringLiteral("icon_chatting_more_camera_high")),
        Item::createByType(Item::File, QStringLiteral("文件"),
                           QStringLiteral("icon_chatting_more_file_normal"),
                           QStringLiteral("icon_chatting_more_file_high")),
        Item::createByType(Item::Location, QStringLiteral("位置"),
                           QStringLiteral("icon_chatting_more_location_normal"),
                           QStringLiteral("icon_chatting_more_location_high")),
    };
}

std::shared_ptr<const WQEmojiGroup> WQEmojiDataManager::defaultFaceGroup() {
    // Built on the calling thread, table read included, so the first call can take longer. A
    // queued build that finishes later replaces this group.
    if (!m_faceGroup) {
        m_faceGroup = buildFaceGroup();
    }
    return m_faceGroup;
}

const QHash<QString, QString>& WQEmojiDataManager::emojiCache() const {
    return lists().emojiCache;
}

void WQEmojiDataManager::userSessionDidEnd() {
    m_userID.clear();
    m_chatType = 0;
    // Clearing the kept completion stops later builds from calling into the last user's screen.
    // The "more" panel's items stay, as they hold nothing of the user's.
    m_complete = {};
    m_emojiGroupArray.clear();
    m_faceGroup.reset();
}

void WQEmojiDataManager::waitForBuilds() {
    // The count falls in blocks posted to the main thread, so this loop has to run events; a plain
    // blocking wait there would never end.
    while (m_buildsPending > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
