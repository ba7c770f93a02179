#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Opens dispatch's first-frame gate once the window has painted its first frame, whatever it
// shows, or after a few seconds when the window is never drawn (a desktop that keeps it hidden),
// so nothing that waits for the frame waits for ever. The launch holds the gate before it makes
// the window; the gate is opened at the latest when this opener goes.
class FirstFrameGateOpener : public QObject {
public:
    static constexpr double kLatestOpenSeconds = 3.0;

    explicit FirstFrameGateOpener(QWidget* window);
    ~FirstFrameGateOpener() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open();

    QPointer<QWidget> m_window;
    bool m_painted = false;
};
