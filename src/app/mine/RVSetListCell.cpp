/*
 * Fills one row of the settings list from its RVSettingRow value: a title, an arrow and, for some
 * rows, a value on the right. The value comes from the current account or the app version at the
 * moment of the call, so a change shows only after the cell is configured again.
 */
#include "RVSetListCell.h"

#include "RVAccountManager.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

#include <iterator>

RVSetListCell::RVSetListCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : RVArrowRowCell(style, reuseIdentifier,
                     {.titleFont = UIFontCustomFont::systemFontOfSize(16),
                      .valueFont = UIFontCustomFont::systemFontOfSize(16),
                      .valueColor = UIColorXXKit::textLightGrayColor()}) {
    m_valueLabel->hide();
}

void RVSetListCell::configSettingCell(RVSettingRow row) {
    // Indexed by the value of RVSettingRow, so the order here must follow that enum.
    static const char* const kTitles[] = {"账号与安全", "手机号",  "支付宝账号(收款账户)",
                                          "隐私政策",   "Tamrino", "退出登录"};
    const auto index = std::size_t(row);
    // The unsigned conversion turns a negative value into a huge one, so this single test covers
    // both ends. The cell then keeps what it showed before.
    if (index >= std::size(kTitles)) {
        return;
    }
    m_titleLabel->setText(QString::fromUtf8(kTitles[index]));
    m_arrowView->setVisible(row != RVSettingRow::Phone);
    const auto account = RVAccountManager::currentAccount();
    QString content;
    QFont font = UIFontCustomFont::systemFontOfSize(16);
    switch (row) {
    case RVSettingRow::Phone:
        // Without a current account the phone is empty and the collection row below reads 未授权;
        // neither touches a null account.
        content = account ? account->phone : QString();
        font = UIFontCustomFont::boldSystemFontOfSize(16);
        break;
    case RVSettingRow::CollectionAccount:
        content =
            account && account->collectionType != 0 ? QStringLiteral("已授权") : QStringLiteral("未授权");
        break;
    case RVSettingRow::About:
        content = QStringLiteral("版本%1").arg(RVMineViews::appShortVersion());
        break;
    default:
        // Rows without a value must hide the label, since a reused cell may still show the text of
        // another row.
        m_valueLabel->hide();
        return;
    }
    m_valueLabel->setFont(font);
    m_valueLabel->setText(content);
    m_valueLabel->show();
}

void RVSetListCell::layoutContentView() {
    RVArrowRowCell::layoutContentView();
    const int width = contentView()->width();
    const int height = contentView()->height();
    m_titleLabel->setGeometry(16, 0, width / 2, height);
    // The two labels split the width in half, and the value stops 25 short of the right edge to
    // leave room for the arrow: at 360 it runs from 180 to 335.
    m_valueLabel->setGeometry(width / 2, 0, width / 2 - 25, height);
}
