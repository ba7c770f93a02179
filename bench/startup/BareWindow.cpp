// The floor of the start-up benchmark: a bare Qt Widgets program that shows one window of the
// phone's size, prints "first frame N ms" once its first frame is painted, and quits.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class FirstPaintQuit : public QObject {
public:
    explicit FirstPaintQuit(const QElapsedTimer& sinceMain) : m_sinceMain(sinceMain) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint) {
            m_seen = true;
            QTimer::singleShot(0, [this] {
                std::printf("first frame %.1f ms\n", double(m_sinceMain.nsecsElapsed()) / 1e6);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    const QElapsedTimer& m_sinceMain;
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication app(argc, argv);
    QWidget window;
    window.resize(375, 812);
    window.setAutoFillBackground(true);
    FirstPaintQuit quit(sinceMain);
    window.installEventFilter(&quit);
    window.show();
    return app.exec();
}
