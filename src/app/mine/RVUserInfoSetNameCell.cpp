/*
 * One cell class serves the text rows: configCell() picks the title, value and arrow by position
 * and reads the account anew on each call. It also sets m_isNameRow, from which contentRight()
 * derives the value's right edge; height and layout both build on that edge, so configCell() has
 * to run before either is right for the row.
 */
#include "RVUserInfoSetNameCell.h"

#include "ImageAssets.h"
#include "RVAccountManager.h"
#include "RVDateHelper.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

#include <algorithm>

namespace {
constexpr int kContentLeft = 100;
constexpr int kMinContentHeight = 40;
} // namespace

RVUserInfoSetNameCell::RVUserInfoSetNameCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    m_titleLabel = RVMineViews::label(contentView(), UIFontCustomFont::systemFontOfSize(16),
                                      UIColorXXKit::textBlackColor());
    m_contentLabel = RVMineViews::label(contentView(), UIFontCustomFont::systemFontOfSize(16),
                                        UIColorXXKit::textDarkGrayColor());
    m_contentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Lets a long nickname run over several lines, which fittingHeight() then measures.
    m_contentLabel->setWordWrap(true);
    m_mAccessoryView =
        new UIImageView(ImageAssets::image(QStringLiteral("btn_cell_accessory_view_normal")), contentView());
}

void RVUserInfoSetNameCell::configCell(int row, int section) {
    const auto account = RVAccountManager::currentAccount();
    m_isNameRow = section == 0 && row == 1;
    if (section == 0 && row == 1) {
        m_titleLabel->setText(QStringLiteral("昵称"));
        m_contentLabel->setText(account ? account->nickname : QString());
        // Each branch sets the arrow's visibility, because a reused cell may come from a row with
        // the other state.
        m_mAccessoryView->show();
    } else if (section == 0 && row == 2) {
        m_titleLabel->setText(QStringLiteral("注册时间"));
        m_contentLabel->setText(
            RVDateHelper::dateWithTimestamp(account ? account->registerTime : QString(), 1));
        m_mAccessoryView->hide();
    } else {
        m_titleLabel->setText(QStringLiteral("注销账号"));
        m_contentLabel->clear();
        m_mAccessoryView->show();
    }
    // A reused cell can change its right edge without changing its size, so it is laid out again
    // at once.
    layoutContentView();
}

int RVUserInfoSetNameCell::contentRight(int width) const {
    // At a width of 375 the nickname ends at 344, 10 before the arrow, and the other values at
    // 359.
    return m_isNameRow ? width - 15 - 6 - 10 : width - 16;
}

double RVUserInfoSetNameCell::fittingHeight(double width) {
    const int textWidth = std::max(1, contentRight(int(width)) - kContentLeft);
    // The 16 is the 8 above and 8 below the value in layoutContentView(). Text 60 high gives a row
    // of 76; a single short line gives the minimum, 56.
    return 16 + std::max(kMinContentHeight, m_contentLabel->heightForWidth(textWidth));
}

void RVUserInfoSetNameCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    const int height = contentView()->height();
    m_titleLabel->setGeometry(15, (height - 40) / 2, 80, 40);
    m_mAccessoryView->setGeometry(width - 15 - 6, (height - 12) / 2, 6, 12);
    m_contentLabel->setGeometry(kContentLeft, 8, std::max(0, contentRight(width) - kContentLeft),
                                height - 16);
}
