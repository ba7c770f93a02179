#pragma once

#include <QWidget>

class RVButton;

// The bar along the chat screen's bottom in multi-select mode: one button, "转发" (tag 30000);
// the collect and delete places (30001, 30002) carry no button. Made hidden, pinned to the
// bottom of its parent, taller above a home indicator.
class WQChatEditBar : public QWidget {
    Q_OBJECT
public:
    explicit WQChatEditBar(QWidget* parent);

    [[nodiscard]] RVButton* forwardButton() const { return m_forwardButton; }
    [[nodiscard]] RVButton* collectButton() const { return m_collectButton; }
    [[nodiscard]] RVButton* deleteButton() const { return m_deleteButton; }
    // none: no message is ticked, so the buttons are dimmed and disabled.
    void setNoneChosen(bool none);

    static constexpr int kButtonTagBase = 30000;
    static constexpr double kHeight = 53;
    static constexpr double kHomeIndicatorHeight = 87;
    static constexpr double kButtonWidth = 300;
    inline static const QString kForwardTitle = QStringLiteral("转发");

signals:
    // A tap or the accessible press of an enabled button; the button's "tag" tells which.
    void buttonTapped(QWidget* button);

private:
    RVButton* m_forwardButton = nullptr;
    RVButton* m_collectButton = nullptr;
    RVButton* m_deleteButton = nullptr;
};
