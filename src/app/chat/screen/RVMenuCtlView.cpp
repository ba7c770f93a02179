/*
 * Builds, places, shows and removes the pop-up menu of a pressed message. The calls go in order:
 * setupItemTypes makes the buttons and the count, then setSuperView attaches the menu, has
 * setTargetRect size and place it from that count, and fades it in. A choice runs through
 * clickItemBtn to the caller's block; touches elsewhere, keyboard moves, text changes and
 * scrolling arrive as notifications. These paths meet in hideMenuCtlView, where m_removing lets
 * only the first request through, and end in removeNow, which deletes the menu.
 */
#include "RVMenuCtlView.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "ImageAssets.h"
#include "NotificationCenter.h"
#include "RVButton.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UIKeyboard.h"
#include "UIKeyboardNavigation.h"
#include "UIView.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <cmath>

namespace {

// One flag for the process, not one per menu: setSuperView sets it, removeNow clears it, and
// eventFilter reports touches only while it is set.
bool gMenuShowing = false;

struct ItemInfo {
    const char* title;
    const char* icon;
};

// Indexed by the value of RVMenuCtlView::ItemType, so the rows must keep the enum's order:
// AudioBack is 7 and finds 听筒播放.
constexpr std::array<ItemInfo, 11> kItems{{
    {"复制", "icon_menu_ctl_copy"},
    {"转发", "icon_menu_ctl_forward"},
    {"分享", "icon_menu_ctl_share"},
    {"收藏", "icon_menu_ctl_collect"},
    {"撤回", "icon_menu_ctl_revoke"},
    {"删除", "icon_menu_ctl_delete"},
    {"转文字", "icon_menu_ctl_translate"},
    {"听筒播放", "icon_menu_ctl_audio_back"},
    {"扬声器播放", "icon_menu_ctl_audio_out"},
    {"多选", "icon_menu_ctl_muti"},
    {"重新发送", "icon_menu_ctl_resend"},
}};

constexpr int kPerRow = 5;

// Walks up the parents because a press arrives at the RVButton inside an item, not at the item
// itself. Without this test a press on an item would start hiding the menu before its click came.
bool isInsideItemButton(QObject* object) {
    for (auto* widget = qobject_cast<QWidget*>(object); widget; widget = widget->parentWidget()) {
        if (qobject_cast<RVMenuCtlItemBtn*>(widget)) {
            return true;
        }
    }
    return false;
}

} // namespace

RVMenuCtlItemBtn::RVMenuCtlItemBtn(QWidget* parent) : QWidget(parent) {}

RVMenuCtlItemBtn* RVMenuCtlItemBtn::factoryBtnWithIcon(const QString& icon, const QString& title,
                                                       QWidget* parent) {
    auto* item = new RVMenuCtlItemBtn(parent);
    item->resize(int(RVMenuCtlView::kItemWidth), int(RVMenuCtlView::kItemHeight));
    auto* button = new RVButton(item);
    button->setGeometry(item->rect());
    button->setBackgroundImage(
        RVButton::imageWithColor(UIColorXXKit::colorWithHexString(QStringLiteral("5C5C5C"))));
    button->setBackgroundImage(
        RVButton::imageWithColor(UIColorXXKit::colorWithHexString(QStringLiteral("4C4C4C"))),
        RVButton::State::Highlighted);
    button->setAccessibleName(title);
    item->m_button = button;

    auto* iconView = new UIImageView(ImageAssets::image(icon), button);
    iconView->setGeometry((item->width() - 19) / 2, 15, 19, 19);
    // The icon and the title lie on top of the button; letting the mouse through leaves every
    // press to the button beneath.
    iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    item->m_iconView = iconView;

    auto* label = new QLabel(title, button);
    QFont font;
    font.setPixelSize(12);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    // The title starts at 15 + 19 + 5 = 39, under the icon, and gets 52 by 32. Five characters of
    // 12 pixels, as in 扬声器播放, need about 60, hence the word wrap.
    label->setGeometry(2, 15 + 19 + 5, item->width() - 4, item->height() - (15 + 19 + 5));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    item->m_nameLabel = label;
    return item;
}

RVMenuCtlView::RVMenuCtlView(QWidget* parent) : QWidget(parent) {
    commonInit();
}

RVMenuCtlView::~RVMenuCtlView() {
    // A menu can be destroyed along with its parent before removeNow has run. The observers'
    // lambdas hold this, so they must not outlive it.
    qApp->removeEventFilter(this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void RVMenuCtlView::commonInit() {
    setObjectName(QStringLiteral("RVMenuCtlView"));
    UIKeyboardNavigation::setEscape(this, [this] { hideMenuCtlView(true); });
    m_arrowImageView = new UIImageView(this);
    m_arrowImageView->resize(int(kArrowWidth), int(kArrowHeight));
    m_backgroundImageView = new QWidget(this);
    UIView::setBackgroundColor(m_backgroundImageView,
                               UIColorXXKit::colorWithHexString(QStringLiteral("5C5C5C")));
    m_containerView = new QWidget(m_backgroundImageView);
    // A panel that keeps the keyboard's focus inside, and a list its arrows move through.
    setAccessibleName(QStringLiteral("消息菜单"));
    UIAccessibility::setRole(this, QAccessible::Dialog);
    UIAccessibility::setRole(m_containerView, QAccessible::List);

    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const QString& name : {UIApplicationDidTouchBeginNoti, UIKeyboardWillChangeFrameNotification,
                                QStringLiteral("UITextViewTextDidChangeNotification"),
                                QStringLiteral("UITextFieldTextDidChangeNotification"),
                                RVMenuCtlViewShouldHideWhenScrollViewDidScrollNoti}) {
        // Several of these can come for one gesture; after the first, m_removing turns the rest
        // into no-ops.
        center.addObserver(name, this, [this](const Notification&) { hideMenuCtlViewNoti(); });
    }
}

bool RVMenuCtlView::isMenuCtlViewShowing() {
    return gMenuShowing;
}

QString RVMenuCtlView::titleForType(int type) {
    // A number outside the table gives an empty string instead of reading past its end.
    return type >= 0 && type < int(kItems.size()) ? QString::fromUtf8(kItems[size_t(type)].title) : QString();
}

QString RVMenuCtlView::iconForType(int type) {
    return type >= 0 && type < int(kItems.size()) ? QString::fromLatin1(kItems[size_t(type)].icon)
                                                  : QString();
}

// Call it once per menu and before setTargetRect: the count is replaced while the buttons are
// appended, and placing needs both the count and the separators.
void RVMenuCtlView::setupItemTypes(const QList<ItemType>& types) {
    m_itemCount = int(types.size());
    for (const ItemType itemType : types) {
        const int type = int(itemType);
        RVMenuCtlItemBtn* item =
            RVMenuCtlItemBtn::factoryBtnWithIcon(iconForType(type), titleForType(type), m_containerView);
        item->setProperty("tag", type);
        connect(item->button(), &RVButton::clicked, this, [this, type] { clickItemBtn(type); });
        // A press through the accessibility interface takes the same path as a mouse click.
        UIAccessibility::setRole(item->button(), QAccessible::Button, [this, type] { clickItemBtn(type); });
        // The new item is not in the list yet, so this is its own index and m_buttons.last() below
        // is its left neighbour or the end of the row above.
        const int index = int(m_buttons.size());
        if (index == 0) {
            item->move(4, 0);
        } else if (index % kPerRow != 0) {
            const QRect previous = m_buttons.last()->geometry();
            item->move(previous.x() + previous.width(), previous.y());
        } else {
            const QRect previous = m_buttons.last()->geometry();
            const int rowBottom = previous.y() + previous.height();
            auto* separator = new QWidget(m_containerView);
            separator->setProperty("separator", true);
            UIView::setBackgroundColor(separator, UIColorXXKit::colorWithHexString(QStringLiteral("6D6D6D")));
            // Only the y position counts here; setTargetRect sets the width once the menu's own is
            // known. For the sixth item the line sits at 71 and the item at 72.
            separator->setGeometry(20, rowBottom, 0, 1);
            item->move(4, rowBottom + 1);
        }
        m_buttons.append(item);
    }
}

// Reads the size of the parent, or of the device when there is none, so a menu must have its
// parent before this runs for the result to fit that view.
void RVMenuCtlView::setTargetRect(const QRectF& rect) {
    const DeviceProfile& device = DeviceProfile::current();
    const double screenWidth = parentWidget() ? parentWidget()->width() : device.screenWidth;
    const double screenHeight = parentWidget() ? parentWidget()->height() : device.screenHeight;
    const int n = m_itemCount;
    // The 8 is a margin of 4 on each side, matching the x of 4 that starts a row. Three items take
    // 176; five or more take 5 * 56 + 8 = 288.
    const double width = n > 4 ? 288 : kItemWidth * n + 8;
    const int rows = (n + kPerRow - 1) / kPerRow;
    // Seven items make (7 + 4) / 5 = 2 rows: 142 for the buttons, 1 for the separator and 6 for
    // the arrow, 149 in all.
    const double height = kItemHeight * rows + std::max(0, rows - 1) + kArrowHeight;

    const double centre = rect.x() + rect.width() / 2;
    double left = 0;
    if (centre <= screenWidth / 2) {
        left = std::max(centre - width / 2, 8.0);
    } else {
        // Centred on the target unless that would cross the right edge. On a screen 375 wide, a
        // 288 wide menu centred on 300 would end at 444, so it starts at 375 - 8 - 288 = 79.
        left = centre + width / 2 < screenWidth ? centre - width / 2 : screenWidth - 8 - width;
    }
    const double topInset = device.hasBottomInset() ? 44 : 20;
    const double bottomInset = device.hasBottomInset() ? 34 : 0;
    const double above = rect.y() - height - 6;
    // Above the target is preferred, with a gap of 6; below is taken when the menu would run into
    // the top inset.
    double top = above < topInset ? rect.y() + rect.height() + 6 : above;
    if (top > screenHeight - height - bottomInset) {
        // Neither side has room, as with a very tall bubble: on a height of 800 with no bottom
        // inset, a target from 30 to 730 and a 77 high menu give 736, over the limit of 723, so
        // the menu starts at 400.
        top = screenHeight / 2;
    }
    setGeometry(QRect(int(std::lround(left)), int(std::lround(top)), int(width), int(height)));
    double arrowTop = 0;
    // A menu that starts lower than the target's top points up at it, otherwise down. The panel
    // and the arrow overlap by one pixel in both cases, which leaves no gap between them.
    if (top > rect.y()) {
        m_backgroundImageView->setGeometry(0, 5, int(width), int(height - 6));
        m_arrowImageName = QStringLiteral("icon_menu_ctl_arrow_up");
        arrowTop = 0;
    } else {
        m_backgroundImageView->setGeometry(0, 0, int(width), int(height - 6));
        m_arrowImageName = QStringLiteral("icon_menu_ctl_arrow_down");
        arrowTop = height - 7;
    }
    m_containerView->setGeometry(m_backgroundImageView->rect());
    for (QWidget* separator : m_containerView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (separator->property("separator").toBool()) {
            separator->setGeometry(20, separator->y(), m_containerView->width() - 40, 1);
        }
    }
    m_arrowImageView->setImage(ImageAssets::image(m_arrowImageName));
    // 6.5 is half the arrow's width, so its tip stays at the target's centre even when the menu
    // was pushed sideways: 300 - 79 - 6.5 rounds to 215.
    m_arrowImageView->setGeometry(int(std::lround(centre - left - 6.5)), int(arrowTop), int(kArrowWidth),
                                  int(kArrowHeight));
    m_arrowImageView->raise();
}

void RVMenuCtlView::setSuperView(QWidget* superView, const QRectF& targetRect) {
    if (!superView) {
        return;
    }
    for (QObject* child : superView->children()) {
        // A menu already fading out is passed over, as it needs no second request.
        if (auto* other = qobject_cast<RVMenuCtlView*>(child); other && other != this && !other->m_removing) {
            other->hideMenuCtlView(true);
            break;
        }
    }
    // Made transparent before show(), so the menu does not flash at full strength ahead of the
    // fade.
    UIView::applyAlpha(this, 0);
    // The parent comes first because setTargetRect measures it, and setParent hides a widget, so
    // show() has to follow.
    setParent(superView);
    setTargetRect(targetRect);
    show();
    raise();
    UIView::animate(kFadeSeconds, [this] { UIView::setAlpha(this, 1); });
    gMenuShowing = true;
    qApp->installEventFilter(this);
}

void RVMenuCtlView::takeKeyboardFocus(QWidget* returnTo) {
    m_returnFocus = returnTo;
    if (!m_buttons.isEmpty()) {
        UIKeyboardNavigation::shared().focus({m_buttons.first()->button(), -1});
    }
}

// Only a focus still in the menu (or lost with it) goes back; one the user moved on stays.
void RVMenuCtlView::giveFocusBack() {
    QWidget* focused = QApplication::focusWidget();
    if (m_returnFocus && m_returnFocus->isVisible() && (!focused || isAncestorOf(focused))) {
        UIKeyboardNavigation::shared().focus({m_returnFocus, -1});
    }
    // Forgetting the target makes a second call do nothing. clickItemBtn relies on this:
    // hideMenuCtlView calls here again after the item's block may have moved the focus.
    m_returnFocus = nullptr;
}

void RVMenuCtlView::removeNow() {
    qApp->removeEventFilter(this);
    hide();
    gMenuShowing = false;
    // Deferred because this can run inside the completion callback of the menu's own animation.
    deleteLater();
}

void RVMenuCtlView::hideMenuCtlView(bool animated) {
    if (m_removing) {
        return;
    }
    // Set before the focus moves and before the fade, so a request that arrives during either
    // returns at once.
    m_removing = true;
    giveFocusBack();
    if (!animated) {
        removeNow();
        return;
    }
    // The superview can take the menu down with it during the fade; the completion then finds null
    // and does nothing.
    QPointer<RVMenuCtlView> weak(this);
    UIView::animate(
        kFadeSeconds, [this] { UIView::setAlpha(this, 0); },
        [weak](bool) {
            if (weak) {
                weak->removeNow();
            }
        });
}

void RVMenuCtlView::hideMenuCtlViewNoti() {
    hideMenuCtlView(true);
}

void RVMenuCtlView::clickItemBtn(int type) {
    // The menu goes before its item acts: what the item brings (转文字's notice) takes the
    // focus from the message, and gives it back there, not to the menu's vanished button.
    giveFocusBack();
    if (m_clickItemBlock) {
        m_clickItemBlock(type);
    }
    hideMenuCtlView(true);
}

// The touch goes on to its own view first; the menu learns of it on the next turn.
bool RVMenuCtlView::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the application, so it also sees objects that are not widgets, such as
    // windows. A press its widget ignores travels on to the parents and passes here again; the
    // repeated posts do no harm, since the menu hides once.
    if (gMenuShowing && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin) &&
        watched->isWidgetType() && !isInsideItemButton(watched)) {
        dispatch::mainAsync([] { NotificationCenter::defaultCenter().post(UIApplicationDidTouchBeginNoti); });
    }
    // The base class returns false, so the event still reaches its receiver.
    return QWidget::eventFilter(watched, event);
}
