#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QWidget;

// Keeps the focused text input above the soft keyboard by lifting the screen it is on, and
// (when asked) ends editing when the user touches anything that is not a text input.
class KeyboardManager : public QObject {
    Q_OBJECT
public:
    static KeyboardManager& shared();
    // Set (true) on a view that follows the keyboard by itself: its fields never lift the screen.
    static constexpr const char* kTracksKeyboardProperty = "tracksKeyboard";

    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    [[nodiscard]] bool shouldResignOnTouchOutside() const { return m_resignOnTouchOutside; }
    void setShouldResignOnTouchOutside(bool resign) { m_resignOnTouchOutside = resign; }
    // Room kept between the field's bottom and the keyboard's top.
    [[nodiscard]] int keyboardDistanceFromTextField() const { return m_distance; }
    void setKeyboardDistanceFromTextField(int distance) { m_distance = distance; }
    // The screen view that is lifted now, and by how much.
    [[nodiscard]] QWidget* liftedView() const { return m_lifted; }
    [[nodiscard]] int liftedBy() const { return m_liftedBy; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A press as its widget and each of its parents receive it.
    struct Press {
        quint64 timestamp = 0;
        QPointF globalPosition;
        bool operator==(const Press&) const = default;
    };

    KeyboardManager();
    void adjust();
    void restore();

    QPointer<QWidget> m_lifted;
    // The field whose editing a touch outside it ends once the touch is over.
    QPointer<QWidget> m_editingToEnd;
    Press m_lastPress;
    int m_liftedBy = 0;
    int m_restingY = 0;
    int m_distance = 10;
    bool m_enabled = true;
    bool m_resignOnTouchOutside = false;
};
