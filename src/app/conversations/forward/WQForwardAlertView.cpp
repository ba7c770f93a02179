/*
 * Builds the forwarding dialog in code and lays it out from stored numbers. The constructor makes
 * the children, then awakeFromNib sets the starting distances and hooks up the note field and the
 * keyboard notification; refreshView fills in the texts and fits the heights to them. Keyboard and
 * note-field changes edit the same distance members and then call relayout, which places the
 * children from them. The note is stored as it is typed and reaches the delegate from the send
 * button, while the field's own send passes its text directly.
 */
#include "WQForwardAlertView.h"

#include "DeviceProfile.h"
#include "NavigationButtons.h"
#include "NotificationCenter.h"
#include "RVButton.h"
#include "RVContactListDBHelper.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIKeyboard.h"
#include "UIKeyboardNavigation.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "WQMessageUtility.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTextCursor>

#include <cmath>

namespace {
constexpr int kBoxSideMargin = 20;
constexpr int kInnerMargin = 15;
constexpr int kTitleTop = 16;
constexpr int kTitleHeight = 22;
constexpr int kTitleBottom = 8;
constexpr int kNoteBottomGap = 15;
constexpr int kButtonHeight = 45;

QLabel* makeLabel(QWidget* parent, double size, const QColor& color) {
    auto* label = new QLabel(parent);
    label->setFont(UIFontCustomFont::systemFontOfSize(size));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    setLabelColor(label, color);
    return label;
}

// Gives the gap above and below the box. Above 736 each extra point is split between the two gaps,
// so the box keeps its height: 812 gives 38 + 231.75 = 269.75, and 812 - 2 * 269.75 = 272.5, the
// same as at 736. Other unlisted heights get the fallback.
[[nodiscard]] double distanceForScreenHeight(int h, double fallback) {
    switch (h) {
    case 480:
        return 131;
    case 568:
        return 146.25;
    case 667:
        return 197.25;
    case 736:
        return 231.75;
    default:
        return h > 736 ? (h - 736) * 0.5 + 231.75 : fallback;
    }
}
} // namespace

WQForwardAlertView::WQForwardAlertView(QWidget* parent) : QWidget(parent) {
    m_bgview = new QWidget(this);
    UIView::setBackgroundColor(m_bgview, QColor(0, 0, 0, int(0.4 * 255)));
    m_alterView = new QWidget(this);
    UIView::setBackgroundColor(m_alterView, Qt::white);
    UIAccessibility::setRole(m_alterView, QAccessible::Dialog);
    // Escape closes the question and nothing else: the picks stay, and so does the screen.
    UIKeyboardNavigation::setEscape(m_alterView, [this] {
        hideView();
        deleteLater();
    });
    m_bigTitleLabel = makeLabel(m_alterView, 17, UIColorXXKit::textBlackColor());
    // Undoes the wrapping set by makeLabel, as the title has a fixed height of one line.
    m_bigTitleLabel->setWordWrap(false);
    m_contentLabel1 = makeLabel(m_alterView, 15, UIColorXXKit::textDarkGrayColor());
    m_contentLabel2 = makeLabel(m_alterView, 15, UIColorXXKit::textDarkGrayColor());
    m_line1View = new QWidget(m_alterView);
    UIView::setBackgroundColor(m_line1View, UIColorXXKit::tableViewSeparatorColor());
    m_smallTitleLabel = makeLabel(m_alterView, 13, UIColorXXKit::textDarkGrayColor());
    m_inputTextView = new ChatToolBar(m_alterView);
    m_line3View = new QWidget(m_alterView);
    UIView::setBackgroundColor(m_line3View, UIColorXXKit::tableViewSeparatorColor());
    m_leftBtn = new RVButton(m_alterView);
    m_leftBtn->setTitle(QStringLiteral("取消"));
    m_deterBtn = new RVButton(m_alterView);
    m_deterBtn->setTitle(QStringLiteral("发送"));
    for (RVButton* button : {m_leftBtn, m_deterBtn}) {
        button->setTitleFont(UIFontCustomFont::systemFontOfSize(16));
    }
    m_buttonDivider = new QWidget(m_alterView);
    UIView::setBackgroundColor(m_buttonDivider, UIColorXXKit::tableViewSeparatorColor());
    connect(m_leftBtn, &RVButton::clicked, this, &WQForwardAlertView::cancelBtnClick);
    connect(m_deterBtn, &RVButton::clicked, this, &WQForwardAlertView::determineBtnClick);
    // Has to come last: it uses the buttons and the note field created above.
    awakeFromNib();
}

WQForwardAlertView::~WQForwardAlertView() {
    // The observer's lambda captures this, so it must not outlive the view, even when hideView was
    // never called.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void WQForwardAlertView::awakeFromNib() {
    const int h = DeviceProfile::current().screenHeight;
    // Equal gaps centre the box vertically until the keyboard or the note field moves it.
    m_viewDistanceTop = m_viewDistancebottom = distanceForScreenHeight(h, 197.25);
    m_flag = true;
    for (RVButton* button : {m_leftBtn, m_deterBtn}) {
        button->setTitleColor(UIColorXXKit::textGreenColor());
    }
    m_inputTextView->setDelegate(this);
    // A tap on the bar and the accessibility action below both end in handleSwipeFrom, which puts
    // the focus into the inner text view.
    addGestureRecognizer(m_inputTextView,
                         new UITapGestureRecognizer([this](UIGestureRecognizer*) { handleSwipeFrom(); }));
    UIAccessibility::setRole(m_inputTextView, QAccessible::Button, [this] { handleSwipeFrom(); });
    m_inputTextView->setAccessibleName(QStringLiteral("留言"));
    m_contentLabel1->setWordWrap(true);
    m_contentLabel2->setWordWrap(true);
    NotificationCenter::defaultCenter().addObserver(
        UIKeyboardWillChangeFrameNotification, this, [this](const Notification& notification) {
            const QVariantMap info = notification.userInfo;
            keyboardWillChangeFrame(info.value(UIKeyboardFrameEndUserInfoKey).toRect(),
                                    info.value(UIKeyboardAnimationDurationUserInfoKey).toDouble());
        });
    m_observing = true;
}

// Measures in size 15, the font size of the content labels, and must change together with them.
// The bounds can exceed the rectangle passed in, hence the cap; rounding up keeps the last line
// from being cut. With a cap of 70, a text 35.2 high gives 36 and one 90 high gives 70.
double WQForwardAlertView::measuredHeight(const QString& text, double width, double maxHeight) {
    const QFontMetricsF metrics(UIFontCustomFont::systemFontOfSize(15));
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, maxHeight), Qt::TextWordWrap, text);
    return std::ceil(std::min(bounds.height(), maxHeight));
}

QString WQForwardAlertView::senderName(const RVMessageItem& message) {
    const auto contact = RVContactListDBHelper::selectContactWithGroupId(message.chatId, message.fromId);
    // The user's own messages have no stored contact: they go out under "我".
    return contact ? contact->nickname() : QStringLiteral("我");
}

void WQForwardAlertView::refreshView(const QList<std::shared_ptr<RVMessageItem>>& messages,
                                     const QList<std::shared_ptr<RVContactItem>>& targets,
                                     WQForwardAlertDelegate* delegate) {
    const int w = DeviceProfile::current().screenWidth;
    const int h = DeviceProfile::current().screenHeight;
    m_array = messages;
    const QString firstName = targets.isEmpty() ? QString() : targets.first()->nickname();
    // One target is named alone; otherwise the first name is followed by the total, which counts
    // that first contact too.
    m_bigTitleLabel->setText(targets.size() == 1
                                 ? QStringLiteral("发送到 %1").arg(firstName)
                                 : QStringLiteral("发送到 %1等%2人").arg(firstName).arg(targets.size()));
    m_delegate = delegate;
    m_count = messages.size();
    // A single message gets a larger preview, up to 70 high, and no second line, separator or
    // count. Their heights and gaps become 0 as well as the views being hidden, since relayout
    // adds the numbers up without looking at visibility.
    if (messages.size() <= 1) {
        const QString preview =
            messages.isEmpty() ? QString() : WQMessageUtility::backMessageIntroduction(*messages.first());
        m_contentLabel1->setText(preview);
        // Measures at w - 80, while the label is w - 70 wide when the view spans the screen (two
        // margins of 20 and two of 15). The slightly narrower measure errs towards more height.
        m_contentLabel1Height = h == 480 ? 20 : (preview.isEmpty() ? 0 : measuredHeight(preview, w - 80, 70));
        m_contentLabel2Height = m_smallLabelHeight = m_labelAndlabel2Distance = m_smaLabdistanceLine1 =
            m_line2DistanceSmaLab = 0;
        m_smallTitleLabel->hide();
        m_line1View->hide();
        m_contentLabel2->hide();
        // Takes the unused room out of the box, half from each end so that it stays centred. A
        // preview 36 high gives 58 - 16 = 42: both gaps grow by 21 and the box gets 42 lower.
        m_changeCountHeight = 58 - (m_contentLabel1Height - 20);
        m_viewDistanceTop += m_changeCountHeight / 2;
        m_viewDistancebottom += m_changeCountHeight / 2;
    } else {
        const auto line = [](const RVMessageItem& message) {
            return QStringLiteral("%1: %2").arg(senderName(message),
                                                WQMessageUtility::backMessageIntroduction(message));
        };
        // Previews the first two messages; the count line stands for the rest. The first may take
        // up to 40 in height, while the second keeps its fixed 20.
        m_contentLabel1->setText(line(*messages.at(0)));
        m_contentLabel2->setText(line(*messages.at(1)));
        m_contentLabel1Height = h == 480 ? 20 : measuredHeight(m_contentLabel1->text(), w - 80, 40);
        if (h == 480) {
            m_contentLabel2Height = 20;
        }
        if (h == 736) {
            m_line1Height = 0.4;
        }
    }
    m_smallTitleLabel->setText(messages.isEmpty() ? QString()
                                                  : QStringLiteral("共%1条转发消息").arg(messages.size()));
    // Taken after the branches above, because the single-message case has moved the top. This is
    // the position the box returns to when the note shrinks back to its base height.
    m_firstHeight = m_viewDistanceTop;
    relayout();
}

void WQForwardAlertView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void WQForwardAlertView::relayout() {
    m_bgview->setGeometry(rect());
    const int boxWidth = width() - 2 * kBoxSideMargin;
    // The height is what the two gaps leave over, so changing just one gap resizes the box and
    // shifting both by opposite amounts moves it. The clamp keeps it from going negative in a
    // small window.
    const int boxHeight = std::max(0, int(std::round(height() - m_viewDistanceTop - m_viewDistancebottom)));
    m_alterView->setGeometry(kBoxSideMargin, int(std::round(m_viewDistanceTop)), boxWidth, boxHeight);
    const int inner = boxWidth - 2 * kInnerMargin;
    // Walks down from the top, keeping fractions in y and cutting them off per frame. With a first
    // label 36 high: title at 16, labels at 46 and 90, separator at 120, count at 130.5, drawn at
    // 130.
    double y = kTitleTop;
    m_bigTitleLabel->setGeometry(kInnerMargin, int(y), inner, kTitleHeight);
    y += kTitleHeight + kTitleBottom;
    m_contentLabel1->setGeometry(kInnerMargin, int(y), inner, int(m_contentLabel1Height));
    y += m_contentLabel1Height + m_labelAndlabel2Distance;
    m_contentLabel2->setGeometry(kInnerMargin, int(y), inner, int(m_contentLabel2Height));
    y += m_contentLabel2Height + m_smaLabdistanceLine1;
    // A height of 0.5 or 0.4 still has to be drawn as one pixel, or the line would vanish.
    m_line1View->setGeometry(kInnerMargin, int(y), inner, std::max(1, int(std::round(m_line1Height))));
    y += m_line1Height + m_line2DistanceSmaLab;
    m_smallTitleLabel->setGeometry(kInnerMargin, int(y), inner, int(m_smallLabelHeight));
    // The note field and the buttons hang from the box's bottom, so a taller box grows upwards.
    const int buttonsTop = boxHeight - kButtonHeight;
    m_line3View->setGeometry(0, buttonsTop - 1, boxWidth, 1);
    m_leftBtn->setGeometry(0, buttonsTop, boxWidth / 2, kButtonHeight);
    m_buttonDivider->setGeometry(boxWidth / 2, buttonsTop, 1, kButtonHeight);
    // Starts after the one-pixel divider and takes the remainder, so odd widths leave no gap: a
    // box 335 wide gives 167 + 1 + 167.
    m_deterBtn->setGeometry(boxWidth / 2 + 1, buttonsTop, boxWidth - boxWidth / 2 - 1, kButtonHeight);
    const int noteHeight = int(std::round(m_chatToolBarHeight));
    // Starts 7 further left than the labels and is 7 wider, so its right edge still lines up with
    // theirs.
    m_inputTextView->setGeometry(kInnerMargin - 7, buttonsTop - 1 - kNoteBottomGap - noteHeight, inner + 7,
                                 noteHeight);
}

void WQForwardAlertView::keyboardWillChangeFrame(const QRect& endFrame, double duration) {
    const double k = endFrame.height();
    const double d = k - m_viewDistancebottom;
    // A keyboard lower than the present bottom gap does not cover the box, so nothing moves. For
    // the same reason the box does not come down again when the keyboard shrinks.
    if (d < 0 || k > DeviceProfile::current().screenHeight) {
        return;
    }
    UIView::animate(duration, [this, k, d] {
        // Both gaps change by d, so the box moves up without changing size. With a bottom gap of
        // 197.25 and a keyboard of 258, d is 60.75 and an equal top gap becomes 136.5; the note
        // may then grow to 116.5, based on the room above the box less 20.
        m_viewDistancebottom = k;
        m_viewDistanceTop -= d;
        m_firstHeight = m_viewDistanceTop;
        m_inputTextView->setMaxHeight(m_viewDistanceTop - 20);
        relayout();
    });
}

// Moves the top alone, so the box gains what the note gains and the labels keep their room. The
// first change away from the base is measured from the base itself, later ones by their step:
// growing by 20 and then by 18 lifts the top by 38. The return to base restores the saved top,
// which drops any drift, but needs the bar to report exactly kBaseHeight.
void WQForwardAlertView::chatToolBarFrameChange(double step, double height) {
    m_chatToolBarHeight = height;
    if (height == ChatToolBar::kBaseHeight) {
        m_viewDistanceTop = m_firstHeight;
        m_flag = true;
    } else if (m_flag) {
        m_viewDistanceTop -= height - ChatToolBar::kBaseHeight;
        m_flag = false;
    } else {
        m_viewDistanceTop -= step;
    }
    relayout();
}

void WQForwardAlertView::chatToolBarTextViewDidChange(RFTextView* textView) {
    // Kept for determineBtnClick, which does not read the field itself.
    m_messageContent = textView->text();
}

void WQForwardAlertView::chatToolBarTextViewDeleteBackward(RFTextView* textView) {
    // The note field has no emoji tokens of its own: a trailing "]" is an ordinary character.
    QTextCursor cursor = textView->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.deletePreviousChar();
    // textCursor() returns a copy, so the caret on screen moves only once the cursor is set back.
    textView->setTextCursor(cursor);
}

void WQForwardAlertView::chatToolBarSendText(const QString& text) {
    if (m_delegate) {
        m_delegate->sendBtnClickMethods(text);
    }
}

void WQForwardAlertView::determineBtnClick() {
    // The view stays open after sending or cancelling; closing it is up to the delegate.
    if (m_delegate) {
        m_delegate->sendBtnClickMethods(m_messageContent);
    }
}

void WQForwardAlertView::cancelBtnClick() {
    if (m_delegate) {
        m_delegate->cancelBtnClickMethods();
    }
}

// Tells the delegate first and then hides the view, unlike the cancel button, which stops after
// the delegate call.
void WQForwardAlertView::closeBtnClick() {
    cancelBtnClick();
    hideView();
}

void WQForwardAlertView::handleSwipeFrom() {
    m_inputTextView->textView()->setFocus(Qt::OtherFocusReason);
}

void WQForwardAlertView::hideView() {
    // The flag lets hideView run again without removing the observer twice.
    if (m_observing) {
        NotificationCenter::defaultCenter().removeObserver(this);
        m_observing = false;
    }
    hide();
    // From here no parent owns the view, so whoever hides it must also delete it, as the Escape
    // handler does.
    setParent(nullptr);
}
