/*
 * Builds a bar of three buttons, positions them by hand and passes each click on to a delegate,
 * which may be null. The download button starts hidden and takes its width from its title, so a
 * new title needs a fresh layout just as a resize does. The other two keep a fixed size and are
 * placed from the right edge.
 */
#include "RVImageDisplayMenuView.h"

#include "ImageAssets.h"
#include "RVButton.h"
#include "WQTableViewCellUtility.h"

#include <QFont>
#include <QFontMetrics>

namespace {

constexpr int kButtonSide = 50;
constexpr int kDownloadHeight = 31;
constexpr int kDownloadTextInset = 16;

RVButton* iconButton(QWidget* parent, const QString& image, const QString& name) {
    auto* button = new RVButton(parent);
    button->setImageNamed(image);
    button->setAccessibleName(name);
    button->resize(kButtonSide, kButtonSide);
    return button;
}

} // namespace

RVImageDisplayMenuView::RVImageDisplayMenuView(QWidget* parent) : QWidget(parent) {
    m_downloadBtn = new RVButton(this);
    m_downloadBtn->setBackgroundImage(ImageAssets::image(QStringLiteral("icon_asset_browser_menu_original")));
    m_downloadBtn->setCornerRadius(3);
    QFont font = m_downloadBtn->font();
    font.setPixelSize(13);
    m_downloadBtn->setTitleFont(font);
    m_downloadBtn->setTitleColor(Qt::white);
    m_downloadBtn->hide();
    m_saveBtn = iconButton(this, QStringLiteral("icon_asset_browser_menu_save"), QStringLiteral("保存"));
    m_moreBtn = iconButton(this, QStringLiteral("icon_asset_browser_menu_more"), QStringLiteral("更多"));
    // The delegate is looked up at the time of the click, so it can be set after construction. It
    // is a plain pointer that the bar does not own, and a host has to clear it before the delegate
    // dies.
    connect(m_downloadBtn, &QAbstractButton::clicked, this, [this] {
        if (m_delegate) {
            m_delegate->playMenuDidClickDownloadBtn();
        }
    });
    connect(m_saveBtn, &QAbstractButton::clicked, this, [this] {
        if (m_delegate) {
            m_delegate->playMenuDidClickSaveBtn();
        }
    });
    connect(m_moreBtn, &QAbstractButton::clicked, this, [this] {
        if (m_delegate) {
            m_delegate->playMenuDidClickMoreBtn();
        }
    });
    resize(375, kHeight);
}

void RVImageDisplayMenuView::updateDownloadBtnDisplay(bool display, qint64 totalSize) {
    if (!display) {
        m_downloadBtn->hide();
        return;
    }
    const QString title =
        totalSize >= 1
            ? QStringLiteral("查看原图(%1)").arg(WQTableViewCellUtility::translateDisplayFileSize(totalSize))
            : QStringLiteral("查看原图");
    m_downloadBtn->setTitle(title);
    m_downloadBtn->setAccessibleName(title);
    m_downloadBtn->show();
    // Setting a title does not resize the bar, so no resize event would follow; without this call
    // the button would keep the width of its former title.
    layoutButtons();
}

void RVImageDisplayMenuView::updateSaveBtnDisplay(bool display) {
    m_saveBtn->setVisible(display);
}

void RVImageDisplayMenuView::resizeEvent(QResizeEvent*) {
    layoutButtons();
}

// At a width of 375 the more button lands at x 315 and save at 265. The download button sits at y
// (50 - 31) / 2 = 9 and is 32 pixels wider than its text.
void RVImageDisplayMenuView::layoutButtons() {
    m_moreBtn->setGeometry(width() - 10 - kButtonSide, 0, kButtonSide, kButtonSide);
    m_saveBtn->setGeometry(m_moreBtn->x() - kButtonSide, 0, kButtonSide, kButtonSide);
    const int textWidth = int(std::ceil(m_downloadBtn->titleSize().width()));
    m_downloadBtn->setGeometry(20, (kButtonSide - kDownloadHeight) / 2, textWidth + 2 * kDownloadTextInset,
                               kDownloadHeight);
}
