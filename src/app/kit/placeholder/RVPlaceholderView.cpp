/*
 * Stacks a picture, a text and a last row that holds either a button or the loading animation. The
 * factory builds the bare views, stores the handler and then lets setType choose the content.
 * Changes of content or size lead to relayout, which places the children by hand and reports the
 * new size hint. Parent, show and hide events lead to updateAnimation, which decides again whether
 * the frames should run.
 */
#include "RVPlaceholderView.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "ImageSequenceView.h"
#include "RVButton.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>

namespace {

constexpr double kGap = 25;
constexpr double kTextInset = 5;
constexpr QSize kButtonSize(130, 40);
constexpr int kLoadingFrames = 20;
constexpr double kLoadingCycle = 0.8;

struct TypeLook {
    const char* picture;
    const char* text;
};

// Types 1 to 8.
const TypeLook kLooks[] = {
    {"icon_placeholder_noData", "暂无数据"},      {"icon_placeholder_noSearchData", "无搜索结果"},
    {"icon_placeholder_noRecommand", "暂无推荐"}, {"icon_placeholder_noInvite", "暂无邀请人"},
    {"icon_placeholder_noMessage", "暂无消息"},   {"icon_placeholder_noNet", "暂无网络"},
    {"icon_placeholder_noCoupon", "暂无优惠券"},  {"icon_placeholder_noCollcet", "收藏夹空空如也"},
};

void setTextColor(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

RVPlaceholderView::RVPlaceholderView(QWidget* parent) : RVPlaceholderView(ViewsOnly{}, parent) {
    applyDefaultLook();
}

RVPlaceholderView::RVPlaceholderView(ViewsOnly, QWidget* parent) : QWidget(parent) {
    m_indicatorView = new ImageSequenceView(this);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(UIFontCustomFont::systemFontOfSize(16));
    setTextColor(m_titleLabel, UIColorXXKit::textLightGrayColor());
    m_expandBtn = new RVButton(this);
    // Half of the 40-point height, 20, rounds the ends into full half circles.
    m_expandBtn->setCornerRadius(kButtonSize.height() / 2.0);
    m_expandBtn->setBorder(1, UIColorXXKit::colorWithHexString(QStringLiteral("#eaeaea")));
    m_expandBtn->setTitleColor(UIColorXXKit::textLightGrayColor());
    m_expandBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
    connect(m_expandBtn, &QAbstractButton::clicked, this, &RVPlaceholderView::expandBtnClicked);
    m_animationView = new ImageSequenceView(this);
    m_animationView->setImage(ImageAssets::image(QStringLiteral("icon_refresh_gif_1")));
    m_animationView->hide();
}

void RVPlaceholderView::applyDefaultLook() {
    setPicture(QStringLiteral("pic_placeholder_noNet"));
    setTitle(QStringLiteral("网络连接失败"));
}

// Type 0 and types 1 to 8 bring their own picture or text; for other numbers setType leaves both
// alone, and the caller has to supply a look.
bool RVPlaceholderView::typeHasALook(qint64 type) {
    return type == RVPlaceholderTypeLoading || (type >= 1 && type <= 8);
}

RVPlaceholderView* RVPlaceholderView::placeholderWithType(qint64 type, const QString& title) {
    return placeholderWithType(type, title, {});
}

RVPlaceholderView* RVPlaceholderView::placeholderWithType(qint64 type, Handler expandHandle) {
    return placeholderWithType(type, QString(), std::move(expandHandle));
}

// The view comes back without a parent, so the caller has to place it under one or delete it.
RVPlaceholderView* RVPlaceholderView::placeholderWithType(qint64 type, const QString& title,
                                                          Handler expandHandle) {
    // Drawn once, in the type's look: the default picture and text would be thrown away.
    auto* view = new RVPlaceholderView(ViewsOnly{}, nullptr);
    if (!typeHasALook(type)) {
        view->applyDefaultLook();
    }
    view->setExpandTapHandler(std::move(expandHandle)); // before the type, which reads it
    view->setType(type);
    // Must follow setType, which writes the type's own text and would overwrite the title. An
    // empty title keeps the type's text.
    if (!title.isEmpty()) {
        view->setTitle(title);
    }
    return view;
}

void RVPlaceholderView::setType(qint64 type) {
    m_type = type;
    if (type == RVPlaceholderTypeLoading) {
        // Read by sizeHint to choose the last row's size and by updateAnimation, so it is set
        // before either is used for the new type.
        m_showsAnimation = true;
        m_animationView->show();
        setTextColor(m_titleLabel, UIColorXXKit::textYellowColor());
        setPicture(QStringLiteral("pic_placeholder_Logo"));
        m_animationView->setAnimationImagesNamed(QStringLiteral("icon_refresh_gif_%d"), 1, kLoadingFrames);
        m_animationView->setAnimationDuration(kLoadingCycle);
        setTitle(QString());
        m_expandBtn->hide();
    } else {
        m_showsAnimation = false;
        m_animationView->hide();
        setTextColor(m_titleLabel, UIColorXXKit::textLightGrayColor());
        // Guards the table index: type 6 reads kLooks[5], the no-network entry. A number outside
        // the table keeps the present picture, text and button state.
        if (type >= 1 && type <= 8) {
            const TypeLook& look = kLooks[type - 1];
            setPicture(QString::fromUtf8(look.picture));
            setTitle(QString::fromUtf8(look.text));
            if (type == RVPlaceholderTypeNoData) {
                m_expandBtn->setTitle(QStringLiteral("刷新列表"));
                // Decided at this moment only: a handler set later does not reveal the button
                // until setType runs again.
                m_expandBtn->setVisible(bool(m_expandTapHandler));
            } else if (type == RVPlaceholderTypeNetworkError) {
                m_expandBtn->setTitle(QStringLiteral("重新加载"));
                // Shown even without a handler; a click then does nothing.
                m_expandBtn->show();
            } else {
                m_expandBtn->hide();
            }
        }
    }
    updateAnimation();
    relayout();
}

void RVPlaceholderView::expandBtnClicked() {
    if (m_expandTapHandler) {
        m_expandTapHandler();
    }
}

void RVPlaceholderView::setPicture(const QString& name) {
    m_indicatorView->setImage(ImageAssets::image(name));
    relayout();
}

void RVPlaceholderView::setTitle(const QString& text) {
    m_titleLabel->setText(text);
    relayout();
}

double RVPlaceholderView::maxTextWidth() const {
    return DeviceProfile::current().screenWidth - 2 * kTextInset;
}

// Measures the text wrapped to the width it will get. A view 200 wide leaves 190 after both
// insets; a view with no width yet uses the screen's width less the insets. The height of 1e6
// keeps the measurement from being limited vertically.
QSizeF RVPlaceholderView::textSize() const {
    if (m_titleLabel->text().isEmpty()) {
        return {0, 0};
    }
    const QFontMetricsF metrics(m_titleLabel->font());
    const double available =
        std::min(maxTextWidth(), width() > 0 ? width() - 2 * kTextInset : maxTextWidth());
    return metrics
        .boundingRect(QRectF(0, 0, available, 1e6), Qt::AlignCenter | Qt::TextWordWrap, m_titleLabel->text())
        .size();
}

// With a 100 x 80 picture, a 64 x 20 text and the button, the width is the largest of 100, 74 and
// 130, so 130, and the height is 80 + 25 + 20 + 25 + 40 = 190. With empty text both gaps still
// count.
QSize RVPlaceholderView::sizeHint() const {
    const QSize picture = m_indicatorView->sizeHint();
    const QSizeF text = textSize();
    const QSize last = m_showsAnimation ? m_animationView->sizeHint() : kButtonSize;
    const double w = std::max({double(picture.width()), text.width() + 2 * kTextInset, double(last.width())});
    const double h = picture.height() + kGap + text.height() + kGap + last.height();
    return QSizeF(w, h).toSize();
}

void RVPlaceholderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// The button and the animation get the same top edge, since a type shows at most one of them.
void RVPlaceholderView::relayout() {
    const double centreX = width() / 2.0;
    const QSize picture = m_indicatorView->sizeHint();
    m_indicatorView->setGeometry(
        QRectF(centreX - picture.width() / 2.0, 0, picture.width(), picture.height()).toRect());
    const QSizeF text = textSize();
    const double textTop = picture.height() + kGap;
    // The label spans the full width less the insets and centres its own text. The lower bound of
    // 0 avoids a negative width while the view is narrower than 10.
    m_titleLabel->setGeometry(
        QRectF(kTextInset, textTop, std::max(0.0, width() - 2 * kTextInset), text.height()).toRect());
    const double lastTop = textTop + text.height() + kGap;
    m_expandBtn->setGeometry(
        QRectF(centreX - kButtonSize.width() / 2.0, lastTop, kButtonSize.width(), kButtonSize.height())
            .toRect());
    const QSize animation = m_animationView->sizeHint();
    m_animationView->setGeometry(
        QRectF(centreX - animation.width() / 2.0, lastTop, animation.width(), animation.height()).toRect());
    // The size hint depends on the content and the wrapped text; without this call a parent layout
    // would keep using the old one.
    updateGeometry();
}

// isVisible is also false while an ancestor is hidden, so frames do not run for a placeholder on a
// hidden page.
void RVPlaceholderView::updateAnimation() {
    if (m_showsAnimation && parentWidget() && isVisible()) {
        m_animationView->startAnimating();
    } else {
        m_animationView->stopAnimating();
    }
}

void RVPlaceholderView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Qt sends this after the parent has changed, so parentWidget already gives the new one, or
    // null when the view was taken out.
    if (event->type() == QEvent::ParentChange) {
        updateAnimation();
        if (!parentWidget()) {
            m_animationView->setAnimationImages({}); // taken out: the frames are dropped
        }
    }
}

void RVPlaceholderView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateAnimation();
}

// Qt has already cleared the visible state when this event arrives, so updateAnimation takes its
// stopping branch.
void RVPlaceholderView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateAnimation();
}
