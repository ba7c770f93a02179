#pragma once

#include "UIAlertAction.h"
#include "UIViewController.h"

#include <QList>
#include <QPointer>

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;
class UIScrollView;

enum class UIAlertControllerStyle { ActionSheet, Alert };

// An alert (a centred dialog) or an action sheet (a list of choices from the bottom) over a
// dimmed screen. A tap on an action dismisses the sheet, then runs the action's handler. At
// most one cancel action; it comes last in a sheet. A tap on the dimmed area of an action sheet
// counts as its cancel action.
class UIAlertController : public UIViewController {
    Q_OBJECT
public:
    UIAlertController(const QString& title, const QString& message, UIAlertControllerStyle style,
                      QObject* parent = nullptr);
    static UIAlertController* alertControllerWithTitle(const QString& title, const QString& message,
                                                       UIAlertControllerStyle style);

    void addAction(const std::shared_ptr<UIAlertAction>& action);
    [[nodiscard]] const QList<std::shared_ptr<UIAlertAction>>& actions() const { return m_actions; }
    // Alerts only.
    void addTextField(const std::function<void(QLineEdit*)>& configure = {});
    [[nodiscard]] QList<QLineEdit*> textFields() const;
    // A view shown in place of title and message.
    void setHeaderView(QWidget* header);
    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] UIAlertControllerStyle preferredStyle() const { return m_style; }
    void setDismissOnBackgroundTap(bool dismiss) { m_backgroundTapDismisses = dismiss; }
    // The least room between the panel and the screen's sides.
    void setMinimumEdgeDistance(int points) { m_edgeDistance = points; }

    // The button shown for an action (null before the view loads).
    [[nodiscard]] QAbstractButton* buttonForAction(const UIAlertAction* action) const;
    // What a tap on the action's button does.
    void triggerAction(const std::shared_ptr<UIAlertAction>& action);

    // What a screen reader calls one with neither title nor message.
    inline static const QString kUntitledSheetName = QStringLiteral("选择操作");
    inline static const QString kUntitledAlertName = QStringLiteral("提示");

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPanel(bool cancelGroup);
    QAbstractButton* makeButton(const std::shared_ptr<UIAlertAction>& action, QWidget* parent);
    void layoutPanels();
    // Sizes the panel to the width and answers its height, at most room: the title and message
    // wrap at that width, and scroll when they need more room than the buttons leave them.
    int fitPanel(int width, int room);

    QString m_message;
    UIAlertControllerStyle m_style;
    QList<std::shared_ptr<UIAlertAction>> m_actions;
    QList<std::function<void(QLineEdit*)>> m_textFieldSetups;
    QList<QPointer<QLineEdit>> m_textFields;
    QList<QPair<const UIAlertAction*, QPointer<QAbstractButton>>> m_buttons;
    QPointer<QWidget> m_header;
    QWidget* m_panel = nullptr;
    // What stands above the buttons (title and message, or the custom header, and text fields),
    // and the view it scrolls in.
    QWidget* m_headerContent = nullptr;
    UIScrollView* m_headerScroll = nullptr;
    QWidget* m_cancelPanel = nullptr;
    int m_edgeDistance = 0;
    bool m_backgroundTapDismisses = true;
    bool m_dismissing = false;
};
