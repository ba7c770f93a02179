/*
 * Slides a one-line notice down from above the chat, holds it for a while and slides it back. The
 * banner is built on first demand and then reused, parked just above the view between showings.
 * Each move sets the layout constraints and the animated frame to the same place. The recorded top
 * position tells a finishing slide whether the banner is still meant to be away, and the timer
 * number lets a new showing or an early hide cancel the pending one.
 */
#include "WQChatReminderBanner.h"

#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "Dispatch.h"
#include "RVButton.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"
#include "UIViewController.h"

#include <QLabel>
#include <QPointer>

WQChatReminderBanner::WQChatReminderBanner(UIViewController* screen) : QObject(screen), m_screen(screen) {}

RVButton* WQChatReminderBanner::mChatReminderView() {
    // Gives null until the screen's view is loaded, so callers must check. A later call tries
    // again, since nothing is stored until the banner is built.
    if (!m_chatReminderView && m_screen->isViewLoaded()) {
        const int width = DeviceProfile::current().screenWidth;
        auto* banner = new RVButton(m_screen->view());
        banner->setObjectName(QStringLiteral("mChatReminderView"));
        banner->setBackgroundColor(Qt::white);
        banner->setGeometry(0, -int(kReminderHeight), width, int(kReminderHeight));
        connect(banner, &RVButton::clicked, this, [this] { emit tapped(); });
        UIAccessibility::setRole(banner, QAccessible::Button, [this] { emit tapped(); });
        banner->hide();
        m_chatReminderLabel = new QLabel(banner);
        m_chatReminderLabel->setGeometry(10, 12, width - 20, 20);
        m_chatReminderLabel->setAlignment(Qt::AlignCenter);
        m_chatReminderLabel->setFont(UIFontCustomFont::systemFontOfSize(14));
        QPalette palette = m_chatReminderLabel->palette();
        palette.setColor(QPalette::WindowText, UIColorXXKit::buttonNormalBackgroundColor());
        m_chatReminderLabel->setPalette(palette);
        auto* line = new QWidget(banner);
        // Row 43 is the last of the banner's 44, so the separator lies on its lower edge.
        line->setGeometry(0, 43, width, 1);
        UIView::setBackgroundColor(line, UIColorXXKit::tableViewSeparatorColor());
        m_chatReminderView = banner;
        // Must follow the assignment above, because placeReminder() sets its constraints on the
        // member.
        placeReminder(-kReminderHeight);
    }
    return m_chatReminderView;
}

void WQChatReminderBanner::placeReminder(double top) {
    // Holds where the banner is heading, not where it is during a slide: 0 for shown, -44 for
    // parked.
    m_reminderTop = top;
    remakeConstraints(m_chatReminderView, [top](ConstraintMaker& make) {
        make.height().equalTo(kReminderHeight);
        make.top().equalToSuperview().offset(top);
        make.left().right().equalToSuperview();
    });
}

void WQChatReminderBanner::showChatReminderView(const QString& text) {
    RVButton* banner = mChatReminderView();
    if (!banner) {
        return;
    }
    banner->show();
    banner->raise();
    // Drops the timer of an earlier showing. Otherwise a text that came 3 s into the 5 s hold
    // would be taken down after only 2 s.
    dispatch::cancel(m_reminderHideTask);
    m_reminderHideTask = 0;
    m_chatReminderLabel->setText(text);
    m_chatReminderLabel->setFont(UIFontCustomFont::systemFontOfSize(14));
    banner->setAccessibleName(text);
    const QRect shown(0, 0, m_screen->view()->width(), int(kReminderHeight));
    placeReminder(0);
    QPointer<WQChatReminderBanner> weak(this);
    UIView::animate(
        kReminderSlideSeconds, [banner, shown] { UIView::setFrame(banner, shown); },
        [weak](bool) {
            if (weak) {
                // The hold starts once the slide has ended, so the banner begins to leave about
                // 5.5 s after it was asked for: 0.5 s of slide and 5 s of rest.
                weak->m_reminderHideTask = dispatch::mainAfter(
                    kReminderSeconds,
                    [weak] {
                        if (weak) {
                            weak->hideChatReminderView();
                        }
                    },
                    weak);
            }
        });
}

void WQChatReminderBanner::hideChatReminderView() {
    if (!m_chatReminderView) {
        return;
    }
    dispatch::cancel(m_reminderHideTask);
    m_reminderHideTask = 0;
    RVButton* banner = m_chatReminderView;
    const QRect parked(0, -int(kReminderHeight), m_screen->view()->width(), int(kReminderHeight));
    // Records the parked position before the slide starts. If showChatReminderView() runs
    // meanwhile it sets the top to 0, and the end handler below leaves the banner visible.
    placeReminder(-kReminderHeight);
    QPointer<RVButton> weakBanner(banner);
    UIView::animate(
        kReminderSlideSeconds, [banner, parked] { UIView::setFrame(banner, parked); },
        [this, weakBanner](bool) {
            // A banner shown again while this one slid away stays.
            if (weakBanner && m_reminderTop < 0) {
                weakBanner->hide();
            }
        });
}

void WQChatReminderBanner::hideChatReminderViewDirect() {
    if (!m_chatReminderView) {
        return;
    }
    dispatch::cancel(m_reminderHideTask);
    m_reminderHideTask = 0;
    placeReminder(-kReminderHeight);
    // Ends a slide in progress before the frame is set, or it could go on moving the banner away
    // from its parked place.
    UIView::removeAllAnimations(m_chatReminderView);
    m_chatReminderView->setGeometry(0, -int(kReminderHeight), m_screen->view()->width(),
                                    int(kReminderHeight));
    m_chatReminderView->hide();
}
