#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class RVButton;
class UIImageView;

// Posted by the chat container while the message list scrolls and a menu is shown.
inline const QString RVMenuCtlViewShouldHideWhenScrollViewDidScrollNoti =
    QStringLiteral("RVMenuCtlViewShouldHideWhenScrollViewDidScrollNoti");
// Posted when a touch begins anywhere but on a menu button while a menu is shown.
inline const QString UIApplicationDidTouchBeginNoti = QStringLiteral("UIApplicationDidTouchBeginNoti");

// One icon-and-title button of the long-press menu.
class RVMenuCtlItemBtn : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] static RVMenuCtlItemBtn* factoryBtnWithIcon(const QString& icon, const QString& title,
                                                              QWidget* parent);
    [[nodiscard]] RVButton* button() const { return m_button; }
    [[nodiscard]] UIImageView* iconView() const { return m_iconView; }
    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }

private:
    explicit RVMenuCtlItemBtn(QWidget* parent);

    RVButton* m_button = nullptr;
    UIImageView* m_iconView = nullptr;
    QLabel* m_nameLabel = nullptr;
};

// The dark pop-up menu above (or below) a pressed bubble: up to five icon-and-title buttons
// per row and an arrow at the bubble. It hides itself when an item is chosen, when a touch
// begins anywhere else, when the keyboard moves, when text changes and when the message list
// scrolls. To the keyboard and a screen reader it is a modal panel holding a list of items.
// Main thread only.
class RVMenuCtlView : public QWidget {
    Q_OBJECT
public:
    // Resend is the client's own: what a message that did not go can still do.
    enum ItemType {
        Copy = 0,
        Forward,
        Share,
        Collect,
        Revoke,
        Delete,
        Translate,
        AudioBack,
        AudioOut,
        Muti,
        Resend
    };
    using ClickItemBlock = std::function<void(int type)>;

    explicit RVMenuCtlView(QWidget* parent = nullptr);
    ~RVMenuCtlView() override;

    // The types to offer, in order, as decimal texts; unknown types add no button but count.
    void setupItemTypes(const QList<ItemType>& types);
    // Shows the menu in the view at the target (in the view's coordinates).
    void setSuperView(QWidget* superView, const QRectF& targetRect);
    void setTargetRect(const QRectF& rect);
    void hideMenuCtlView(bool animated);
    void hideMenuCtlViewNoti();
    void clickItemBtn(int type);
    void setMenuCtlClickItemBlock(ClickItemBlock block) { m_clickItemBlock = std::move(block); }
    // Opened from the keyboard: the focus goes to the first item, arrows move between the items,
    // Return picks one, and when the menu goes the focus goes back to returnTo (the bubble).
    void takeKeyboardFocus(QWidget* returnTo);

    [[nodiscard]] int itemCount() const { return m_itemCount; }
    [[nodiscard]] QList<RVMenuCtlItemBtn*> itemButtons() const { return m_buttons; }
    [[nodiscard]] UIImageView* arrowImageView() const { return m_arrowImageView; }
    [[nodiscard]] QWidget* backgroundImageView() const { return m_backgroundImageView; }
    [[nodiscard]] QString arrowImageName() const { return m_arrowImageName; }

    [[nodiscard]] static bool isMenuCtlViewShowing();
    [[nodiscard]] static QString titleForType(int type);
    [[nodiscard]] static QString iconForType(int type);

    static constexpr double kItemWidth = 56;
    static constexpr double kItemHeight = 71;
    static constexpr double kArrowWidth = 13;
    static constexpr double kArrowHeight = 6;
    static constexpr double kFadeSeconds = 0.16;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commonInit();
    void removeNow();
    void giveFocusBack();

    QWidget* m_backgroundImageView = nullptr;
    QWidget* m_containerView = nullptr;
    UIImageView* m_arrowImageView = nullptr;
    QList<RVMenuCtlItemBtn*> m_buttons;
    QString m_arrowImageName;
    int m_itemCount = 0;
    ClickItemBlock m_clickItemBlock;
    bool m_removing = false;
    QPointer<QWidget> m_returnFocus;
};
