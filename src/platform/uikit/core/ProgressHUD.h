#pragma once

#include "UIKeyboardNavigation.h"

#include <QColor>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class QLabel;
class UIActivityIndicatorView;

enum class ProgressHUDMode { Indeterminate, CustomView, Text };

// A transient overlay over a host view: a rounded panel in the middle of what the soft keyboard
// leaves of the host, with a spinner, a custom view or nothing, a label and a details label. It
// covers the host and catches its touches unless user interaction is switched off. One per host
// is the rule of its callers: HUDForView() finds the one there. Hiding takes it off the host and
// runs the completion block. A screen reader hears what it says as an alert, each time that
// changes, unless it is busy: work under way is found, named by its text, but what the HUD says
// when the work ends is the news. Shown while nothing has the focus, because the action that
// brought it ended the focus (a submit that ends a field's editing), it gives the focus back to
// that control once it hides, unless its completion block moves on.
class ProgressHUD : public QWidget {
    Q_OBJECT
public:
    static ProgressHUD* showHUDAddedTo(QWidget* host, bool animated);
    [[nodiscard]] static ProgressHUD* HUDForView(const QWidget* host);
    // Hides the host's HUD; false when there is none.
    static bool hideHUDForView(const QWidget* host, bool animated);
    // Whether the window shows work under way that the person waits for: a busy HUD, or a
    // spinner over a page (a sign-in page's), not one in a list's rows or footer, which come and
    // go as the list loads.
    [[nodiscard]] static bool showsWorkUnderWay(const QWidget* window);

    explicit ProgressHUD(QWidget* host);
    ~ProgressHUD() override;

    void showAnimated(bool animated);
    void hideAnimated(bool animated);
    // Replaces a hide scheduled before on this HUD.
    void hideAnimated(bool animated, double afterDelay);
    [[nodiscard]] bool isFinished() const { return m_finished; }

    [[nodiscard]] ProgressHUDMode mode() const { return m_mode; }
    void setMode(ProgressHUDMode mode);
    // The HUD owns the custom view; setting another deletes the previous one. Null removes it.
    void setCustomView(QWidget* view);
    [[nodiscard]] QWidget* customView() const { return m_customView; }
    // Set texts here or through these labels (the panel follows).
    [[nodiscard]] QLabel* label() const { return m_label; }
    [[nodiscard]] QLabel* detailsLabel() const { return m_detailsLabel; }
    [[nodiscard]] UIActivityIndicatorView* indicator() const { return m_indicator; }

    [[nodiscard]] int margin() const { return m_margin; }
    void setMargin(int margin);
    [[nodiscard]] QSize minSize() const { return m_minSize; }
    void setMinSize(const QSize& size);
    [[nodiscard]] bool isSquare() const { return m_square; }
    void setSquare(bool square);
    [[nodiscard]] QColor bezelColor() const { return m_bezelColor; }
    void setBezelColor(const QColor& color);
    [[nodiscard]] QColor contentColor() const { return m_contentColor; }
    void setContentColor(const QColor& color);
    // Off: touches go through to the views below.
    [[nodiscard]] bool isUserInteractionEnabled() const;
    void setUserInteractionEnabled(bool enabled);
    void setCompletionBlock(std::function<void()> completion) { m_completion = std::move(completion); }
    [[nodiscard]] bool hasCompletionBlock() const { return bool(m_completion); }
    // The panel's frame in the HUD's coordinates.
    [[nodiscard]] QRect bezelFrame() const { return m_bezel; }
    // What it says, as plain text: its labels and those of its custom view.
    [[nodiscard]] QString spokenText() const;
    // A spinner is busy, and so is a custom view set busy (a loading badge) until set otherwise.
    [[nodiscard]] bool isBusy() const { return m_busy || m_mode == ProgressHUDMode::Indeterminate; }
    void setBusy(bool busy);

    static constexpr double kAnimationDuration = 0.3;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void relayout();
    // The part of the HUD the soft keyboard leaves uncovered.
    [[nodiscard]] QRect roomAboveKeyboard() const;
    // Raises an alert (on the next turn of the event loop, once the caller has set all it shows)
    // when what the HUD says has changed and it is not busy.
    void textsMayHaveChanged();
    void announceIfNew();
    void applyContentColor();
    void done();
    void giveFocusBack();

    UIActivityIndicatorView* m_indicator;
    QLabel* m_label;
    QLabel* m_detailsLabel;
    QPointer<QWidget> m_customView;
    UIKeyboardNavigation::Target m_returnFocus;
    std::function<void()> m_completion;
    QString m_announced;
    QRect m_bezel;
    QColor m_bezelColor{0, 0, 0, 204};
    QColor m_contentColor{Qt::white};
    QSize m_minSize;
    ProgressHUDMode m_mode = ProgressHUDMode::Indeterminate;
    quint64 m_hideTask = 0;
    int m_margin = 20;
    bool m_square = false;
    bool m_finished = false;
    bool m_busy = false;
    bool m_announcePending = false;
};
