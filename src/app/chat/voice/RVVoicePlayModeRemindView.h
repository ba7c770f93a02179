#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class UIImageView;

// The bar at the top of a screen that says which voice play mode is in force. One at a time per
// view; a tap dismisses it early.
class RVVoicePlayModeRemindView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTag = 201908191;
    static constexpr const char* kTagProperty = "tag";

    RVVoicePlayModeRemindView(const QString& imageText, const QString& titleText, QWidget* parent = nullptr);

    // Replaces any toast already in the view, pins itself to its top (45 pt high), fades in and
    // dismisses itself after `duration` seconds.
    void showWithSuperView(QWidget* superView, double duration);
    void dismiss();

    [[nodiscard]] const QString& imageText() const { return m_imageText; }
    [[nodiscard]] const QString& titleText() const { return m_titleText; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }

    // The toast shown in the view, if any.
    [[nodiscard]] static RVVoicePlayModeRemindView* shownIn(const QWidget* superView);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_imageText;
    QString m_titleText;
    UIImageView* m_statauView;
    QLabel* m_titleLabel;
    UIImageView* m_closeView;
    bool m_dismissing = false;
};
