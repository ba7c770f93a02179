/*
 * Runs a screen that edits one text under a unit limit and, for the nickname type, saves it to the
 * server. The edit type and the last text have to be set before the view loads, because createUI
 * reads them while building the box. After that the event filter tracks composition, focus and the
 * return key, while textViewDidChange cuts the text and rewrites the counter. Submitting goes
 * through navRightClick, which checks the text before any request; a successful reply updates the
 * account, calls the completion handler and pops the screen.
 */
#include "RVEditTextController.h"

#include "ImageAssets.h"
#include "RVAccountManager.h"
#include "RVButton.h"
#include "RVMineViews.h"
#include "RVUdpNetwork.h"
#include "SoftKeyboard.h"
#include "TextLimit.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIBarButtonItem.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIKeyboard.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIView.h"
#include "UIViewHUD.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {
constexpr double kHudDuration = 1.2;
// limitForEditType spells this type as a plain 4, so the two must change together.
constexpr unsigned kNicknameType = 4;
const QColor kCounterGray(0x80, 0x80, 0x80);
const QColor kCounterRed(0xFF, 0x00, 0x00);
} // namespace

RVEditTextController::RVEditTextController(QObject* parent) : UIViewController(parent) {}

int RVEditTextController::limitForEditType(unsigned editType) {
    switch (editType) {
    case 0:
    case 4:
        return 20;
    case 1:
    case 2:
    case 3:
        return 200;
    default:
        return 0;
    }
}

int RVEditTextController::boxHeightForEditType(unsigned editType) {
    switch (editType) {
    case 1:
        return 240;
    case 2:
    case 3:
        return 120;
    default:
        return 80;
    }
}

void RVEditTextController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView::setBackgroundColor(view(), UIColorXXKit::commonBackgroundColor());
    setTitle(QStringLiteral("编辑"));
    auto* submit = new RVButton();
    submit->setTitle(QStringLiteral("提交"));
    submit->setTitleColor(Qt::black);
    submit->setTitleEdgeInsets(UIEdgeInsets{0, -10, 0, 10});
    submit->resize(60, 44);
    connect(submit, &RVButton::clicked, this, &RVEditTextController::navRightClick);
    m_submitBtn = submit;
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::withCustomView(submit));
    createUI();
}

void RVEditTextController::createUI() {
    // The limit is needed first, since the counter written further down already shows it.
    m_mMaxNum = limitForEditType(m_editType);
    m_boxView = new QWidget(view());
    UIView::setBackgroundColor(m_boxView, Qt::white);
    m_textView = new QPlainTextEdit(m_boxView);
    m_textView->setFont(UIFontCustomFont::systemFontOfSize(16));
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setAccessibleName(QStringLiteral("编辑内容"));
    if (oneLine()) {
        // A name is one line: the return key ends the entry rather than breaking the line.
        SoftKeyboard::setReturnKeyType(m_textView, UIReturnKeyType::Done);
    }
    // Both colours are set outright so the text stays black on white whatever palette the widget
    // inherits, a dark one included.
    QPalette colours = m_textView->palette();
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Base, Qt::white);
    m_textView->setPalette(colours);
    // The text goes in before textChanged is connected, so filling the box does not run
    // textViewDidChange and nothing is cut here. The counter is therefore written by hand below:
    // six units under a limit of 20 start it at 14/20.
    m_textView->setPlainText(m_lastText);
    m_textView->moveCursor(QTextCursor::End);
    m_textView->installEventFilter(this);
    connect(m_textView, &QPlainTextEdit::textChanged, this, &RVEditTextController::textViewDidChange);

    m_countLabel = RVMineViews::label(m_boxView, UIFontCustomFont::systemFontOfSize(13), kCounterGray);
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    writeCounter(m_mMaxNum - int(m_lastText.size()), false);

    m_cleanBtn = new RVButton(m_boxView);
    m_cleanBtn->setImageNamed(QStringLiteral("btn_textView_clean"));
    m_cleanBtn->setImageEdgeInsets(UIEdgeInsets{5, 5, 5, 5});
    m_cleanBtn->setAccessibleName(QStringLiteral("清空"));
    // Hidden until the text view gains focus; eventFilter shows and hides it from then on.
    m_cleanBtn->hide();
    connect(m_cleanBtn, &RVButton::clicked, this, &RVEditTextController::didClickCleanBtn);
}

void RVEditTextController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const int width = view()->width();
    const int boxHeight = boxHeightForEditType(m_editType);
    m_boxView->setGeometry(0, 0, width, boxHeight);
    m_textView->setGeometry(10, 0, width - 20, boxHeight);
    // In a view 375 wide with a box 80 high, the counter lands at x 295, y 60 and the clear button
    // at x 340, y 5. Both overlap the text view, which is why they are raised above it.
    m_countLabel->setGeometry(width - 10 - 70, boxHeight - 5 - 15, 70, 15);
    m_cleanBtn->setGeometry(width - 5 - 30, 5, 30, 30);
    m_cleanBtn->raise();
    m_countLabel->raise();
}

bool RVEditTextController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_textView) {
        switch (event->type()) {
        case QEvent::InputMethod:
            // The filter runs before the text view handles the event, so the flag is already right
            // when textChanged follows. A commit arrives with an empty preedit string: the flag
            // drops first, and the committed text is then counted and cut as usual.
            m_hasMarkedText = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
            break;
        case QEvent::FocusIn:
            m_cleanBtn->show();
            break;
        case QEvent::FocusOut:
            m_cleanBtn->hide();
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Returning true swallows the key, so the text view never gets to insert a line break.
            // Other edit types let it through.
            if (oneLine() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return UIViewController::eventFilter(watched, event);
}

bool RVEditTextController::oneLine() const {
    return m_editType == kNicknameType;
}

void RVEditTextController::writeCounter(int remaining, bool overLimit) {
    m_countLabel->setText(QStringLiteral("%1/%2").arg(remaining).arg(m_mMaxNum));
    QPalette colours = m_countLabel->palette();
    colours.setColor(QPalette::WindowText, overLimit ? kCounterRed : kCounterGray);
    m_countLabel->setPalette(colours);
}

void RVEditTextController::textViewDidChange() {
    // Text still being composed is left alone, because replacing it would break off the input
    // method's work. m_cutting marks changes made by this class, whose own textChanged signal
    // would otherwise re-enter this method.
    if (m_cutting || m_hasMarkedText) {
        return;
    }
    QString text = m_textView->toPlainText();
    // A limit of 0 skips the cut. Under a limit of 20, a paste that brings the text to 23 units is
    // cut back to 20 and the counter reads 0/20.
    if (m_mMaxNum > 0 && text.size() > m_mMaxNum) {
        text = cutToUnits(text, m_mMaxNum);
        m_cutting = true;
        m_textView->setPlainText(text);
        // setPlainText puts the cursor back at the start, so it is moved to the end for typing to
        // go on there.
        m_textView->moveCursor(QTextCursor::End);
        m_cutting = false;
    }
    const int remaining = m_mMaxNum - int(text.size());
    writeCounter(remaining, remaining < 0);
}

void RVEditTextController::didClickCleanBtn() {
    // clear() emits textChanged at once; the flag keeps textViewDidChange out, and the counter is
    // set straight to the full limit, such as 20/20.
    m_cutting = true;
    m_textView->clear();
    m_cutting = false;
    writeCounter(m_mMaxNum, false);
}

void RVEditTextController::showAlert(const QString& message) {
    auto* alert = UIAlertController::alertControllerWithTitle(QStringLiteral("提示"), message,
                                                              UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Cancel));
    presentViewController(alert, true);
}

void RVEditTextController::navRightClick() {
    // One update at a time: a second tap while the first is under way sends nothing.
    if (m_requesting) {
        return;
    }
    // Dropping the focus also sends FocusOut through eventFilter, which hides the clear button.
    m_textView->clearFocus();
    const QString text = m_textView->toPlainText();
    // The length is checked again because typing is not the only source of text: a last text of 25
    // units under a limit of 20 is loaded uncut and would be stopped here.
    if (text.size() > m_mMaxNum) {
        showAlert(kTooLongText);
        return;
    }
    // A nickname of nothing but blanks is refused here as the server would refuse it.
    if ((m_editType == 0 && text.isEmpty()) || (m_editType == kNicknameType && text.trimmed().isEmpty())) {
        showAlert(kEmptyNameText);
        return;
    }
    if (m_editType == kNicknameType) {
        reqForUpdateCurrentName();
    }
}

void RVEditTextController::reqForUpdateCurrentName() {
    // Set before the request goes out, so navRightClick turns away further taps until a failed
    // reply clears it.
    m_requesting = true;
    rv_showActivityMessage(view(), QStringLiteral("更新中"));
    // This copy is what gets sent, stored in the account and handed to the completion handler, so
    // typing during the request cannot make the three differ. It goes out as typed, with any
    // blanks around the name.
    const QString text = m_textView->toPlainText();
    QPointer<RVEditTextController> weak(this);
    RVUdpNetwork::shared().reqWithInterface(
        QStringLiteral("tamrino.Member.user.upUserInfo"), {{QStringLiteral("nickname"), text}},
        [weak, text](unsigned status, int, const QString& msg, const QVariant&) {
            // Status 0 means success. On any other status the flag is cleared so the user can
            // submit again, and the text stays in the box.
            if (status != 0) {
                if (weak) {
                    weak->m_requesting = false;
                    rv_showError(weak->view(), msg, kHudDuration);
                }
                return;
            }
            // The account changes even when the editor has gone: the server already has the name.
            RVAccountManager::updateCurrentAccount([&](RVAccount& account) { account.nickname = text; });
            if (!weak) {
                return;
            }
            // The handler runs before the success message and the pop, so the screen that set it
            // has the new name before it comes back into view.
            if (weak->m_editComplicationHandle) {
                weak->m_editComplicationHandle(text, kNicknameType);
            }
            // The editor may be gone by the time this callback runs, so the weak pointer is tested
            // once more before popping.
            rv_showSuccess(weak->view(), QStringLiteral("已更新"), kHudDuration, [weak] {
                if (weak && weak->navigationController()) {
                    weak->navigationController()->popViewController(true);
                }
            });
        });
}
