#pragma once

#include "AttributedString.h"

#include <QWidget>

#include <functional>

class AttributedLabel;
class QLabel;
class RVButton;
class RVRoundedBoxView;
class UIImageView;

// The head of the mine page: the signed-in account's avatar, nickname, the balance pill with
// "提现", and a card with the bonus figures ("推广订单") and the promotion figures ("我的推广").
// It only draws the stored account; the page refreshes the account and asks it to redraw.
class RVMineHeadInfoView : public QWidget {
    Q_OBJECT
public:
    using Block = std::function<void()>;

    explicit RVMineHeadInfoView(QWidget* parent = nullptr);

public slots:
    // Redraws every text from the stored account.
    void reloadHeadView();

public:
    void setClickUserInfoBlock(Block block) { m_clickUserInfoBlock = std::move(block); }
    void setClickWithDrawBlock(Block block) { m_clickWithDrawBlock = std::move(block); }
    void setClickEarnViewBlock(Block block) { m_clickEarnViewBlock = std::move(block); }
    void setClickPromoteViewBlock(Block block) { m_clickPromoteViewBlock = std::move(block); }

    void clickUserInfoView();
    void clickWithdrawBtn();
    void tapPrizeView();
    void tapPromoteView();

    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] RVButton* withdrawBtn() const { return m_withdrawBtn; }
    [[nodiscard]] AttributedLabel* amountLabel() const { return m_amountLabel; }
    [[nodiscard]] QLabel* amountTitleLabel() const { return m_amountTitleLabel; }
    // The seven figures in order: 总奖金, 已到账, 未到账, 总单数, 分享次数, 浏览次数, 下单人数.
    [[nodiscard]] QList<AttributedLabel*> figureLabels() const { return m_figures; }
    [[nodiscard]] QWidget* userArea() const { return m_userArea; }
    [[nodiscard]] RVRoundedBoxView* prizeBox() const { return m_prizeBox; }
    [[nodiscard]] RVRoundedBoxView* promoteBox() const { return m_promoteBox; }
    [[nodiscard]] RVRoundedBoxView* avatarRing() const { return m_avatarRing; }

    // 425 with a bottom safe-area inset, else 401.
    [[nodiscard]] static int headHeight();
    // The integer at the start of a count text; 0 for an empty or missing one.
    [[nodiscard]] static qint64 leadingInteger(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RVRoundedBoxView* makeBox(QWidget* card, const QColor& color, const QString& divider, int count,
                              Block tap, const QString& name);
    // Lays out a title's arrow button inside the card, centred on centreY.
    void placeArrow(RVButton* arrow, int centreY);
    [[nodiscard]] static AttributedString figureText(const QString& value, const QString& caption);
    static void call(const Block& block);

    UIImageView* m_backgroundView;
    QWidget* m_userArea;
    UIImageView* m_avatarView;
    RVRoundedBoxView* m_avatarRing;
    QLabel* m_nameLabel;
    RVButton* m_withdrawBtn;
    AttributedLabel* m_amountLabel;
    UIImageView* m_amountSeperateLineView;
    QLabel* m_amountTitleLabel;
    QWidget* m_card;
    QLabel* m_prizeTitle;
    QLabel* m_promoteTitle;
    RVButton* m_prizeArrow;
    RVButton* m_promoteArrow;
    RVRoundedBoxView* m_prizeBox = nullptr;
    RVRoundedBoxView* m_promoteBox = nullptr;
    QList<AttributedLabel*> m_figures;
    QList<UIImageView*> m_dividers;
    Block m_clickUserInfoBlock;
    Block m_clickWithDrawBlock;
    Block m_clickEarnViewBlock;
    Block m_clickPromoteViewBlock;
};
