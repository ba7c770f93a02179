/*
 * Runs one row of a sign-up form, where a single cell class serves the name, phone, code and years
 * rows. The constructor builds the views for all of them, and configList then picks a row's look
 * from a table by its kind. Typed text goes out through the change block and a click on the code
 * button through its own block. The code button starts disabled: the owner enables it, and
 * beginCountBtn runs a countdown whose end enables it again.
 */
#include "RVFindJobDetailCell.h"

#include "ConstraintMaker.h"
#include "ImageAssets.h"
#include "RVCountDownButton.h"
#include "RVFindJobDetailItem.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

namespace {

// What sets one kind of row apart from the others. A kind is used as an index into the table
// below, so the table's order must match the numbering of the kinds.
struct KindLook {
    const char* label;
    const char* placeholder;
    int fieldType;
    int maxLength;
    // False for a row that is filled by a choice: its field then takes no mouse, focus or typing.
    bool typing;
    bool arrow;
    bool codeButton;
    // The row with the code button uses 100 to keep the field clear of it. The button sits 14 from
    // the edge, so a width of up to 86 fits beside the field.
    int fieldRightInset;
};

// Indexed by the row's kind.
const KindLook kKinds[] = {
    {"姓名", "输入姓名", RVTextField::kTypePlain, 20, true, false, false, 16},
    {"电话", "输入电话", RVTextField::kTypeDigits, 11, true, false, false, 16},
    {"验证码", "输入验证码", RVTextField::kTypeDigits, 6, true, false, true, 100},
    {"导龄", "选择从业年限", RVTextField::kTypeDigits, 20, false, true, false, 16},
};

constexpr int kLabelTop = 21;
constexpr int kLabelLeft = 16;
constexpr int kLabelHeight = 19;
constexpr int kFieldLeft = 84;
constexpr int kFieldHeight = 50;
constexpr int kRightInset = 16;
constexpr int kCountBtnRightInset = 14;
constexpr int kCountBtnHeight = 40;

// Changes one role in a copy of the view's palette and leaves the others as they are. The colour
// is set for all colour groups, so a disabled field shows it too.
void setTextColor(QWidget* view, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = view->palette();
    palette.setColor(role, color);
    view->setPalette(palette);
}

} // namespace

RVFindJobDetailCell::RVFindJobDetailCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                         QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent), m_nameLabel(new QLabel(contentView())),
      m_contentTextField(new RVTextField(contentView())),
      m_indicatorView(new UIImageView(ImageAssets::image(QStringLiteral("btn_cell_accessory_view_normal")),
                                      contentView())),
      m_countBtn(new RVCountDownButton(contentView())) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);

    m_nameLabel->setFont(UIFontCustomFont::systemFontOfSize(16));
    setTextColor(m_nameLabel, QPalette::WindowText, UIColorXXKit::textBlackColor());
    makeConstraints(m_nameLabel, [](ConstraintMaker& make) {
        make.top().equalToSuperview().offset(kLabelTop);
        make.left().equalToSuperview().offset(kLabelLeft);
        make.height().equalTo(kLabelHeight);
    });
    // The field is named by the row's label for the screen reader, as the label sits beside it.
    m_nameLabel->setBuddy(m_contentTextField);

    m_contentTextField->setRvDelegate(this);
    m_contentTextField->setFont(UIFontCustomFont::kxRegularOfSize(15));
    setTextColor(m_contentTextField, QPalette::Text, UIColorXXKit::textBlackColor());
    setTextColor(m_contentTextField, QPalette::PlaceholderText, UIColorXXKit::textPlaceholderColor());

    // Hidden at first, like the code button below; configList shows whichever the row's kind
    // needs.
    m_indicatorView->hide();
    makeConstraints(m_indicatorView, [](ConstraintMaker& make) {
        make.width().equalTo(6);
        make.height().equalTo(12);
        make.centerY().equalToSuperview();
        make.right().equalToSuperview().offset(-kRightInset);
    });

    m_countBtn->setTitleColor(UIColorXXKit::buttonNormalBackgroundColor(), RVButton::State::Normal);
    m_countBtn->setTitleColor(UIColorXXKit::buttonHighlightedBackgroundColor(), RVButton::State::Highlighted);
    // Grey that reads on the white row while it counts, as the login page's count does (the
    // disabled background colour drew it nearly white).
    m_countBtn->setTitleColor(UIColorXXKit::textLightGrayColor(), RVButton::State::Disabled);
    m_countBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
    m_countBtn->setTitle(QStringLiteral("获取验证码"));
    // Stays off until enableCountBtn is called.
    m_countBtn->setEnabled(false);
    m_countBtn->setTitleForSecond(
        [](int secondsLeft) { return QStringLiteral("剩余%1秒").arg(secondsLeft); });
    // Runs when the countdown ends and does more than give the title: it also turns the button
    // back on and sets the width meant for the new title.
    m_countBtn->setFinishTitle([this] {
        m_countBtn->setEnabled(true);
        setCountBtnWidth(kCountedBtnWidth);
        return QStringLiteral("点击重新获取");
    });
    m_countBtn->hide();
    makeConstraints(m_countBtn, [](ConstraintMaker& make) {
        make.right().equalToSuperview().offset(-kCountBtnRightInset);
        make.centerY().equalToSuperview();
        make.width().equalTo(kCountBtnWidth);
        make.height().equalTo(kCountBtnHeight);
    });
    QPointer<RVFindJobDetailCell> guard(this);
    // Looks the block up at click time, so it may be set or replaced after the cell is built.
    connect(m_countBtn, &QAbstractButton::clicked, this, [guard] {
        if (guard && guard->m_clickCountBtnBlock) {
            guard->m_clickCountBtnBlock();
        }
    });
}

// Fills the row for a kind, then locks it if the user has signed up. A kind beyond the table is
// stored but leaves the label and the field's set-up as they were.
void RVFindJobDetailCell::configList(quint64 kind, RVFindJobDetailItem& detailItem) {
    m_cellType = kind;
    if (kind < std::size(kKinds)) {
        const KindLook& look = kKinds[kind];
        m_nameLabel->setText(QString::fromUtf8(look.label));
        // The field gets its constraints here and not in the constructor, as the right inset
        // depends on the kind. Remaking drops the old set, so a cell that changes kind does not
        // keep two right edges.
        remakeConstraints(m_contentTextField, [&look](ConstraintMaker& make) {
            make.left().equalToSuperview().offset(kFieldLeft);
            make.centerY().equalToSuperview();
            make.height().equalTo(kFieldHeight);
            make.right().equalToSuperview().offset(-look.fieldRightInset);
        });
        m_contentTextField->setTextFieldType(look.fieldType);
        m_contentTextField->setMaxLength(look.maxLength);
        m_contentTextField->setPlaceholderText(QString::fromUtf8(look.placeholder));
        // A years row lets taps fall through to the row, which opens the choice.
        m_contentTextField->setAttribute(Qt::WA_TransparentForMouseEvents, !look.typing);
        // Letting the mouse through does not stop the Tab key, so focus is refused as well, and
        // read-only bars typing.
        m_contentTextField->setFocusPolicy(look.typing ? Qt::StrongFocus : Qt::NoFocus);
        m_contentTextField->setReadOnly(!look.typing);
        m_indicatorView->setVisible(look.arrow);
        m_countBtn->setVisible(look.codeButton);
    }
    // After a sign-up the row shows the stored answers and the field is disabled. This must follow
    // the block above, whose arrow setting it overrides.
    if (detailItem.me_has_signup) {
        m_contentTextField->setEnabled(false);
        setTextColor(m_contentTextField, QPalette::Text, UIColorXXKit::textDarkGrayColor());
        m_indicatorView->hide();
        switch (kind) {
        case KindName:
            m_contentTextField->setText(detailItem.my_name);
            break;
        case KindPhone:
            m_contentTextField->setText(detailItem.my_phone);
            break;
        case KindAge:
            m_contentTextField->setText(detailItem.age_title());
            break;
        // The code row has no stored answer to show, so its text is left alone.
        default:
            break;
        }
    }
}

// For a years row this is the text shown, as last set by configAge or configList, and not a
// separate stored value.
QString RVFindJobDetailCell::inputContent() const {
    return m_contentTextField->text();
}

void RVFindJobDetailCell::configPhone(const QString& phone) {
    m_contentTextField->setText(phone);
}

void RVFindJobDetailCell::configAge(const QString& age) {
    m_contentTextField->setText(age);
}

// Qt gives no focus to a disabled widget, so this does nothing on a row locked by a sign-up.
void RVFindJobDetailCell::becomeResponder() {
    m_contentTextField->setFocus(Qt::OtherFocusReason);
}

void RVFindJobDetailCell::enableCountBtn() {
    // A running countdown keeps the button off: a new code may be asked for only after it.
    m_countBtn->setEnabled(!m_countBtn->isCounting());
}

void RVFindJobDetailCell::disableCountBtn() {
    m_countBtn->setEnabled(false);
}

// Only starts the wait; asking for the code is up to the owner. The button is off from here until
// the finish callback turns it on, and enableCountBtn keeps it off while the count runs.
void RVFindJobDetailCell::beginCountBtn() {
    setCountBtnWidth(kCountingBtnWidth);
    m_countBtn->setEnabled(false);
    m_countBtn->startCountDownWithSecond(kCountDownSeconds);
}

// Changes the width alone. The right edge stays pinned 14 from the row's edge, so the button grows
// and shrinks on its left side.
void RVFindJobDetailCell::setCountBtnWidth(int width) {
    updateConstraints(m_countBtn, [width](ConstraintMaker& make) { make.width().equalTo(width); });
}

// Passes on the field's whole text, not just the characters that changed.
void RVFindJobDetailCell::rv_textFieldTextChange(RVTextField* textField) {
    if (m_inputTextFieldDidChangedBlock) {
        m_inputTextFieldDidChangedBlock(textField->text());
    }
}

// The height is fixed, whatever width is offered, so the row's content does not affect it.
double RVFindJobDetailCell::fittingHeight(double) {
    return kRowHeight;
}
