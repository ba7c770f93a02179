#include "ChatOpeningWarmUp.h"

#include "Dispatch.h"
#include "ImageAssets.h"
#include "ImageLoader.h"
#include "KzEmojiLinkDetector.h"
#include "RVMessageKind.h"
#include "UIFontCustomFont.h"
#include "WQBubbleImages.h"
#include "WQChatNavigationBar.h"
#include "WQEmojiBundle.h"
#include "WQMessageInputView.h"
#include "WQRecentContactCell.h"
#include "WQTableViewCellUtility.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <atomic>

namespace {

// Latin and Han: the scripts of nearly every chat, each a font engine of its own.
const QString kSample = QStringLiteral("好a");

} // namespace

void ChatOpeningWarmUp::start() {
    static std::atomic_bool started = false;
    if (started.exchange(true)) {
        return;
    }
    dispatch::globalAsync([] {
        loadAway();
        dispatch::mainAsync([] { loadHere(); });
    });
}

QStringList ChatOpeningWarmUp::openingImages() {
    QStringList names{
        // The navigation bar.
        QStringLiteral("icon_nav_back_normal"),
        QStringLiteral("icon_nav_back_high"),
        QStringLiteral("icon_nav_hearing_normal"),
        QStringLiteral("icon_nav_hearing_pressed"),
        QStringLiteral("icon_nav_contact_call_normal"),
        QStringLiteral("icon_nav_contact_call_high"),
        QStringLiteral("icon_nav_contact_detail_normal"),
        QStringLiteral("icon_nav_contact_detail_high"),
        // The input bar.
        QStringLiteral("icon_chatting_input_more_normal"),
        QStringLiteral("icon_chatting_input_more_high"),
        QStringLiteral("icon_chatting_input_more_gift"),
        QStringLiteral("icon_chatting_input_voice_normal"),
        QStringLiteral("icon_chatting_input_voice_high"),
        QStringLiteral("icon_chatting_input_face_normal"),
        QStringLiteral("icon_chatting_input_face_high"),
        QStringLiteral("bg_chat_input_container"),
        QStringLiteral("icon_inputibox_fullscreen"),
        QStringLiteral("icon_inputibox_linefeed"),
        // The side list of recent chats and its button.
        QStringLiteral("btn_addressBook_left_expanded_open"),
        WQRecentContactCell::kRedDotImage,
        QStringLiteral("头像点击灰色背景_最近联系人"),
        // The rows.
        QStringLiteral("icon_avatar_default"),
        QStringLiteral("icon_chat_message_resent_normal"),
        QStringLiteral("icon_chat_message_resent_high"),
        // The offer of a photo just taken, made hidden once the chat shows.
        QStringLiteral("icon_chat_recent_photo_bg"),
    };
    for (const bool mine : {false, true}) {
        if (const auto bubble = WQBubbleImages::namesForMessage(quint64(RVMessageKind::Text), mine)) {
            names << bubble->normal << bubble->highlighted;
        }
    }
    return names;
}

void ChatOpeningWarmUp::loadAway() {
    ImageAssets::prefetch(openingImages());
    // Compiles every link pattern (shared by all threads) and reads the faces' names.
    (void)KzEmojiLinkDetector::detect(kSample, true, true);
    (void)WQEmojiBundle::faceDictionary();
}

void ChatOpeningWarmUp::loadHere() {
    // Fonts only, no widget: a measuring label takes gestures, so it would start the gesture
    // arena's application-wide event filter before any screen asked for one.
    // The composer's text view is laid out once in the application's font before it gets its own.
    for (const QFont& font :
         {UIFontCustomFont::systemFontOfSize(WQTableViewCellUtility::kTextFontSize),
          UIFontCustomFont::systemFontOfSize(WQChatNavigationBar::kTitleFontSize),
          UIFontCustomFont::systemFontOfSize(WQMessageInputView::kFontSize), QGuiApplication::font()}) {
        (void)QFontMetricsF(font).horizontalAdvance(kSample);
    }
    // The loader of the avatars the side list's header shows.
    (void)ImageLoader::shared();
}
