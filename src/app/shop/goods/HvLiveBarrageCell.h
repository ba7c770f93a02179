#pragma once

#include <QSizeF>
#include <QWidget>

#include <functional>

// A cell that flies across an HvLiveBarrage from just beyond its right edge to just beyond its
// left edge in barrageShowDuration seconds. Its position is a function of the foundation clock,
// so the barrage and a tap see where it is now, not where it will end.
class HvLiveBarrageCell : public QWidget {
    Q_OBJECT
public:
    enum Status : unsigned { Moving = 0, Created = 1, Held = 2 };

    explicit HvLiveBarrageCell(QWidget* parent = nullptr);

    QSizeF barrageSize{200, 40};
    double barrageShowDuration = 3.0;
    double barrageDelay = 0;
    int channelCount = 3;
    double margin = 0;
    unsigned status = Created;

    // Starts moving by dx (negative: to the left) from the current frame; the completion runs
    // once the move is over, with finished false when the cell was stopped before.
    void startAnimations(double dx, std::function<void(bool finished)> completion);
    void pause();
    void resume();
    // Moves the cell to where the clock says it is; runs the completion at the end.
    void tick();
    [[nodiscard]] bool isMoving() const { return m_moving; }
    // The x the cell shows at now (its frame's x while not moving).
    [[nodiscard]] double presentedX() const;

protected:
    // Subclasses build their views here, and lay them out in layoutFrameOfSubViews.
    virtual void addOwnViews() {}
    virtual void layoutFrameOfSubViews() {}
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] double elapsed() const;

    std::function<void(bool)> m_completion;
    double m_startX = 0;
    double m_dx = 0;
    double m_startTime = 0;
    double m_pausedAt = -1;
    bool m_moving = false;
};
