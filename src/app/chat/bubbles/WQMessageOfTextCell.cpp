/*
 * Shows a text message, with an optional quote above it, in a bubble sized from measured text. A
 * configure gets both texts and their sizes from RVChatCache, keeps the sizes in m_textSize and
 * m_applySize, and derives the bubble width, the label width and the constraints from them, so the
 * sizes must be set before the layout. Long texts take a second path: their layout may arrive
 * after the configure, and a notification then hands it to the labels listed in m_waitingLabels.
 * Taps on links and on the quote lead to a web page, a phone call or a delegate report.
 */
#include "WQMessageOfTextCell.h"

#include "KzEmojiLinkDetector.h"

#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "NotificationCenter.h"
#include "RVChatCache.h"
#include "RVControllerPushHelper.h"
#include "RVMessageItem.h"
#include "RVScreenRegistry.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "UIViewController.h"
#include "UrlOpener.h"
#include "WQChatMessageCellDelegate.h"
#include "WQChatTextMeasure.h"
#include "WQStretchableImageView.h"
#include "WQTableViewCellUtility.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

const QColor kLinkColor(0x34, 0x78, 0xF6);
const QColor kMyInactiveLinkColor(0x80, 0xE9, 0xFF);
const QColor kOthersInactiveLinkColor(0x00, 0x79, 0xFE);
constexpr double kOneLineHeight = 25; // below this a text is one line, drawn centred
constexpr double kNarrowWidth = 50;   // a quote and a message both narrower are centred
constexpr int kBubbleMaxWidthMargin = 126;

// A measured height below this is one line. The figure suits a face whose line at the text's size
// is at most 23 points; the system face's line is taller (one line measures 25), so there its own
// one line is the limit, or every one-line message would be laid out as several.
double oneLineLimit() {
    // Worked out once, as a function-local static. The comparisons with it are strict, hence the
    // added 1: a one-line height of 25 gives a limit of 26, so a text 25 high still counts as one
    // line.
    static const double limit =
        std::max(kOneLineHeight, WQChatTextMeasure::preferredSize(WQTableViewCellUtility::kTextFontSize,
                                                                  QStringLiteral("好"), 1000)
                                         .height() +
                                     1);
    return limit;
}

} // namespace

WQMessageOfTextCell::WQMessageOfTextCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                         QWidget* parent)
    : WQBaseMessageCell(style, reuseIdentifier, parent) {
    m_labelMessageContent = makeMessageLabel(messageBackgroudView(), this);
    m_labelApplyMessageContent = makeMessageLabel(messageBackgroudView(), this);
    UIView::applyAlpha(m_labelApplyMessageContent, 0.5);
    m_labelApplyMessageContent->setDisableThreeCommon(true);
    // The tap gesture and the screen reader's button press share one handler, so both report the
    // quote alike.
    auto* applyTap = new UITapGestureRecognizer([this](UIGestureRecognizer*) { didRecgnizedApplyTap(); });
    addGestureRecognizer(m_labelApplyMessageContent, applyTap);
    UIAccessibility::setRole(m_labelApplyMessageContent, QAccessible::Button,
                             [this] { didRecgnizedApplyTap(); });
    m_labelApplyMessageContent->hide();
    // The notification's content is not looked at; showLaidOutTexts asks the cache again for each
    // waiting label.
    NotificationCenter::defaultCenter().addObserver(RVChatCache::kTextsLaidOutNotification, this,
                                                    [this](const Notification&) { showLaidOutTexts(); });
}

KzEmojiLabel* WQMessageOfTextCell::makeMessageLabel(QWidget* parent, KzEmojiLabelDelegate* delegate) {
    auto* label = new KzEmojiLabel(parent);
    label->setDelegate(delegate);
    label->setIsNeedAtAndPoundSign(false);
    label->setIsKzELabel(true);
    label->setFont(UIFontCustomFont::systemFontOfSize(WQTableViewCellUtility::kTextFontSize));
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::CharWrapping);
    label->setIsNotLongPG(true);
    label->setOrigin_y(4);
    label->setLinkBackgroundEdgeInset(UIEdgeInsets{-3, -1, -3, -1});
    return label;
}

// The tail side is the right for the user's own messages and the left for others, so own messages
// get 12 left and 15 right, and others the reverse. Both insets together take 27 points either
// way.
int WQMessageOfTextCell::leftInset() const {
    return isMyMessage() ? kPlainSideInset : kTailSideInset;
}

int WQMessageOfTextCell::rightInset() const {
    return isMyMessage() ? kTailSideInset : kPlainSideInset;
}

void WQMessageOfTextCell::prepareForReuse() {
    WQBaseMessageCell::prepareForReuse();
    // The waiting entries go with the text they belong to: a layout arriving after the reuse would
    // otherwise put the old message's text back into the label.
    m_waitingLabels.clear();
    m_labelMessageContent->setText(QString());
    m_labelApplyMessageContent->setText(QString());
}

void WQMessageOfTextCell::configChateMessageCell(const Message& message, const IndexPath& msgIndexPath,
                                                 qint64 chatType, bool isEditing) {
    WQBaseMessageCell::configChateMessageCell(message, msgIndexPath, chatType, isEditing);
    if (!message) {
        return;
    }
    // A row can be bound again without prepareForReuse, so entries of the earlier bind are dropped
    // here too; showText below adds fresh ones.
    m_waitingLabels.clear();
    auto& cache = RVChatCache::shared();
    const int width = WQTableViewCellUtility::textMaxWidth();
    const QColor textColor = isMyMessage() ? UIColorXXKit::textBlackColor() : QColor(Qt::black);

    m_labelMessageContent->setLinkColor(kLinkColor);
    m_labelMessageContent->setTextColor(textColor);
    m_labelApplyMessageContent->setTextColor(textColor);
    m_labelMessageContent->setInactiveLinkAttributes(
        {{TextAttribute::kUnderlineStyle, 0},
         {TextAttribute::kForegroundColor, isMyMessage() ? kMyInactiveLinkColor : kOthersInactiveLinkColor}});

    // Shown and measured as the same display text, so the row height fits what is drawn.
    const QString text = cache.contentCacheWithMessage(*message, 0);
    m_textSize = cache.sizeCacheWithFont(WQTableViewCellUtility::kTextFontSize, text, width);
    // An empty result means there is no quote, and that one test decides the size, the width, the
    // visibility and the spoken name below.
    const QString quoted =
        cache.applyContentStringWithContent(message->content, chatType == 2 ? message->chatId : 0);
    m_applySize = quoted.isEmpty()
                      ? QSizeF()
                      : cache.sizeCacheWithFont(WQTableViewCellUtility::kTextFontSize, quoted, width);
    // The width the constraints will give the labels, worked out ahead because a long text's
    // layout is looked up by width. It has to stay in step with configApplyMessageContraint, which
    // uses the same bubbleWidth and insets.
    const int labelWidth = bubbleWidth(!quoted.isEmpty()) - leftInset() - rightInset();

    const bool oneLine = m_textSize.height() < oneLineLimit();
    m_labelMessageContent->setOrigin_y(oneLine ? 3 : 0);
    m_labelMessageContent->setTextAlignment(oneLine ? TextAlignment::Center : TextAlignment::Left);
    showText(m_labelMessageContent, text, labelWidth);

    if (!quoted.isEmpty()) {
        // Both texts must be narrow to be centred: widths of 30 and 44 are, while 30 and 120 are
        // aligned left, so a short reply starts at the same edge as a long quote.
        if (std::max(m_textSize.width(), m_applySize.width()) < kNarrowWidth) {
            m_labelApplyMessageContent->setOrigin_y(4);
            m_labelMessageContent->setOrigin_y(4);
            m_labelApplyMessageContent->setTextAlignment(TextAlignment::Center);
            m_labelMessageContent->setTextAlignment(TextAlignment::Center);
        } else {
            m_labelApplyMessageContent->setOrigin_y(m_applySize.height() < oneLineLimit() ? 4 : 0);
            m_labelMessageContent->setOrigin_y(0);
            m_labelApplyMessageContent->setTextAlignment(TextAlignment::Left);
            m_labelMessageContent->setTextAlignment(TextAlignment::Left);
        }
        showText(m_labelApplyMessageContent, quoted, labelWidth);
    }
    // The quote is a button to a screen reader, so it speaks what it quotes.
    m_labelApplyMessageContent->setAccessibleName(quoted);
    // Comes after both sizes are stored, since the bubble's width and the labels' heights are
    // computed from them.
    configApplyMessageContraint(!quoted.isEmpty());

    const QString spoken = quoted.isEmpty() ? text : quoted + QLatin1Char('\n') + text;
    setBubbleAccessibleName(spoken.isEmpty() ? QStringLiteral("消息") : spoken);
}

void WQMessageOfTextCell::showText(KzEmojiLabel* label, const QString& text, int labelWidth) {
    if (text.size() <= RVChatCache::kLongText) {
        label->setText(text);
        return;
    }
    auto& cache = RVChatCache::shared();
    // Until the text's size is known so is not the label's width, and a layout at another width
    // would be wasted; the size's arrival binds the row again, a layout's goes to the label alone.
    if (!cache.hasSizeCacheWithFont(text, WQTableViewCellUtility::textMaxWidth())) {
        label->setTextLaidOutLater(text);
        return;
    }
    if (const auto laidOut = cache.laidOutTextWithStyle(WQChatTextMeasure::style(*label), text, labelWidth)) {
        label->setLaidOutText(text, *laidOut);
        return;
    }
    // The size is known but the layout is not there yet. The entry keeps the text and the width so
    // that showLaidOutTexts can repeat the lookup with them.
    label->setTextLaidOutLater(text);
    m_waitingLabels.push_back({label, text, labelWidth});
}

void WQMessageOfTextCell::showLaidOutTexts() {
    auto& cache = RVChatCache::shared();
    // A label leaves the list once its layout is in; the others stay for a later notification. The
    // stored pointers rely on the two labels being created once, in the constructor, and not
    // replaced.
    std::erase_if(m_waitingLabels, [&cache](const WaitingLabel& waiting) {
        const auto laidOut =
            cache.laidOutTextWithStyle(WQChatTextMeasure::style(*waiting.label), waiting.text, waiting.width);
        if (laidOut) {
            waiting.label->setLaidOutText(waiting.text, *laidOut);
        }
        return laidOut != nullptr;
    });
}

// Takes the wider text, rounded up and at least 22, adds the insets and caps the sum. A width of
// 100.2 gives 101 + 27 = 128, a width of 10 gives 22 + 27 = 49, and on a screen 375 wide the cap
// is 375 - 126 = 249. Rounding down instead could leave too little room and wrap the last
// character.
int WQMessageOfTextCell::bubbleWidth(bool hasApply) const {
    const double widest =
        std::max({m_textSize.width(), hasApply ? m_applySize.width() : 0.0, double(kMinTextWidth)});
    return std::min(int(std::ceil(widest)) + leftInset() + rightInset(),
                    DeviceProfile::current().screenWidth - kBubbleMaxWidthMargin);
}

void WQMessageOfTextCell::configApplyMessageContraint(bool hasApply) {
    m_labelApplyMessageContent->setVisible(hasApply);
    const int left = leftInset();
    const int right = rightInset();
    layoutBubbleBesideAvatar(bubbleWidth(hasApply));
    // With a quote, the quote hangs from the top and the message stands on the bottom, each with
    // its own rounded-up height; the space between them is what the bubble's height leaves over.
    // Without one, the message label is pinned to both edges, and the hidden quote label is left
    // with its earlier constraints.
    if (hasApply) {
        const double applyHeight = std::ceil(m_applySize.height());
        remakeConstraints(m_labelApplyMessageContent, [left, right, applyHeight](ConstraintMaker& make) {
            make.left().equalToSuperview().offset(left);
            make.right().equalToSuperview().offset(-right);
            make.top().equalToSuperview().offset(kTextVerticalInset);
            make.height().equalTo(applyHeight);
        });
        const double textHeight = std::ceil(m_textSize.height());
        remakeConstraints(m_labelMessageContent, [left, right, textHeight](ConstraintMaker& make) {
            make.left().equalToSuperview().offset(left);
            make.right().equalToSuperview().offset(-right);
            make.bottom().equalToSuperview().offset(-kTextVerticalInset);
            make.height().equalTo(textHeight);
        });
    } else {
        remakeConstraints(m_labelMessageContent, [left, right](ConstraintMaker& make) {
            make.left().equalToSuperview().offset(left);
            make.right().equalToSuperview().offset(-right);
            make.top().equalToSuperview().offset(kTextVerticalInset);
            make.bottom().equalToSuperview().offset(-kTextVerticalInset);
        });
    }
}

void WQMessageOfTextCell::didRecgnizedApplyTap() {
    report([this](WQChatMessageCellDelegate* d) { d->messageCellDidSingleTapApplyMessage(message()); });
}

bool WQMessageOfTextCell::kzEmojiLabelDidSelectLink(KzEmojiLabel* label, const QString& link,
                                                    KzEmojiLabelLinkType type) {
    (void)label;
    switch (type) {
    case KzEmojiLabelLinkType::URL: {
        // The page is pushed onto the navigation stack of the screen now displayed, so without a
        // screen or a stack the tap opens nothing, yet still returns true like the other paths.
        UIViewController* current = RVControllerPushHelper::getCurrentDisplayCtl();
        UINavigationController* navigation = current ? current->navigationController() : nullptr;
        if (!navigation) {
            return true;
        }
        if (UIViewController* page = RVScreenRegistry::create(RVControllerPushHelper::kWebViewScreen,
                                                              KzEmojiLinkDetector::webAddress(link))) {
            navigation->pushViewController(page, true);
        }
        break;
    }
    case KzEmojiLabelLinkType::PhoneNumber:
        openPhoneNumber(link);
        break;
    default: // e-mail addresses are drawn as links but open nothing
        break;
    }
    return true;
}

void WQMessageOfTextCell::openPhoneNumber(const QString& link) {
    // Plain spaces alone are taken out: "12 34-56" becomes "1234-56", and the hyphen is passed on
    // to telephoneURL.
    QString digits = link;
    digits.remove(QLatin1Char(' '));
    UrlOpener::shared().openURL(UrlOpener::telephoneURL(QStringLiteral("tel"), digits));
}
