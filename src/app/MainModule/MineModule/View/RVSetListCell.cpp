/*
 * Shows one settings row whose title, value, font and arrow are all chosen by a kind number. The
 * views are made once in the constructor, and configuring only changes their contents and
 * visibility, so the same row can be configured again for another kind. The layout uses fixed
 * halves and does not depend on the texts.
 */
#include "RVSetListCell.h"

#include "ImageAssets.h"
#include "RVAccountManager.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

RVSetListCell::RVSetListCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    commonInit();
}

void RVSetListCell::commonInit() {
    m_titleLabel = RVMineViews::label(contentView(), UIFontCustomFont::systemFontOfSize(16),
                                      UIColorXXKit::textBlackColor());
    m_contentLabel = RVMineViews::label(contentView(), UIFontCustomFont::systemFontOfSize(16),
                                        UIColorXXKit::textLightGrayColor());
    m_contentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_contentLabel->hide();
    m_mAccessoryView =
        new UIImageView(ImageAssets::image(QStringLiteral("btn_cell_accessory_view_normal")), contentView());
    m_lineView = RVMineViews::hairline(contentView());
}

void RVSetListCell::configSettingCell(int kind) {
    // The kind indexes the six titles below, so anything outside 0 to 5 must stop here.
    if (kind < 0 || kind > 5) {
        return;
    }
    static const char* const kTitles[] = {"账号与安全", "手机号",  "支付宝账号(收款账户)",
                                          "隐私政策",   "Tamrino", "退出登录"};
    m_titleLabel->setText(QString::fromUtf8(kTitles[kind]));
    m_mAccessoryView->setVisible(kind != 1);
    const auto account = RVAccountManager::currentAccount();
    QString content;
    // Starting from the regular font turns a row that was bold as kind 1 regular again as kind 2
    // or 4.
    QFont font = UIFontCustomFont::systemFontOfSize(16);
    switch (kind) {
    case 1:
        content = account ? account->phone : QString();
        font = UIFontCustomFont::boldSystemFontOfSize(16);
        break;
    case 2:
        // With no current account the row reads the same as an account whose collectionType is 0.
        content =
            account && account->collectionType != 0 ? QStringLiteral("已授权") : QStringLiteral("未授权");
        break;
    case 4:
        content = QStringLiteral("版本%1").arg(RVMineViews::appShortVersion());
        break;
    default:
        // Kinds 0, 3 and 5 have no value; hiding the label keeps a reused row from showing its
        // former text.
        m_contentLabel->hide();
        return;
    }
    m_contentLabel->setFont(font);
    m_contentLabel->setText(content);
    m_contentLabel->show();
}

void RVSetListCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    const int height = contentView()->height();
    m_titleLabel->setGeometry(16, 0, width / 2, height);
    // At a width of 375 the value spans 187 to 349, just short of the arrow at 353.
    m_contentLabel->setGeometry(width / 2, 0, width / 2 - 25, height);
    m_mAccessoryView->setGeometry(width - 16 - 6, (height - 12) / 2, 6, 12);
    m_lineView->setGeometry(16, height - 1, width - 16, 1);
}
