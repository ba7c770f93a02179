#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <variant>

class HvLiveBarrage;
class HvLiveBarrageCell;

class HvLiveBarrageDelegate {
public:
    virtual ~HvLiveBarrageDelegate() = default;
    virtual void hv_barrageViewDidSelectedCell(HvLiveBarrage* barrage, HvLiveBarrageCell* cell) {
        Q_UNUSED(barrage);
        Q_UNUSED(cell);
    }
    virtual void hv_barrageViewCompletedCurrentAnimations() {}
    virtual void hv_barrageViewWillDisplayCell(HvLiveBarrage* barrage, HvLiveBarrageCell* cell) {
        Q_UNUSED(barrage);
        Q_UNUSED(cell);
    }
    virtual void hv_barrageViewDidEndDisplayingCell(HvLiveBarrage* barrage, HvLiveBarrageCell* cell) {
        Q_UNUSED(barrage);
        Q_UNUSED(cell);
    }
};

// A barrage in horizontal channels: every 1.0 to 1.5 s the first waiting cell enters the first
// channel where it cannot catch up with the cell ahead of it, and crosses from the right edge to
// the left. A waiting cell is never overtaken. Time runs on the foundation clock.
class HvLiveBarrage : public QWidget {
    Q_OBJECT
public:
    explicit HvLiveBarrage(QWidget* parent = nullptr);
    ~HvLiveBarrage() override;

    void setDelegate(HvLiveBarrageDelegate* delegate) { m_delegate = delegate; }
    // Queues the cells (the barrage owns them from here on).
    void insertBarrages(const QList<HvLiveBarrageCell*>& cells);
    // Queues cells made only when their turn comes: a long queue costs nothing until it flies.
    using CellMaker = std::function<HvLiveBarrageCell*()>;
    void insertBarrageMakers(const QList<CellMaker>& makers);
    void start();
    void stop();
    void setChannelCount(int count);

    // The channel a new cell may enter now, or -1.
    [[nodiscard]] int hv_canBarrageSendInTheChannel(HvLiveBarrageCell* cell) const;
    // Whether the new cell may follow the cell now in a channel.
    [[nodiscard]] bool hv_canBarrageSendInTheChannel(HvLiveBarrageCell* inChannel,
                                                     HvLiveBarrageCell* newCell) const;

    enum Status : unsigned { Running = 0, Stopped = 1 };
    [[nodiscard]] unsigned status() const { return m_status; }
    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] int channelCount() const { return m_channelCount; }
    [[nodiscard]] int waitingCount() const { return int(m_dataArray.size()); }
    [[nodiscard]] QList<HvLiveBarrageCell*> showBarrages() const;

    // One dispatch step (normally run by the barrage's own schedule).
    void creatBarrage();

    static constexpr double kFrameSeconds = 1.0 / 30;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void scheduleNextStep();
    void tickCells();
    void finishCell(HvLiveBarrageCell* cell);

    HvLiveBarrageDelegate* m_delegate = nullptr;
    unsigned m_status = Stopped;
    int m_count = 0;
    int m_channelCount = 0;
    double m_margin = 0;
    // Per channel: free, or the cell last sent into it.
    QList<std::variant<std::monostate, QPointer<HvLiveBarrageCell>>> m_channelArray;
    // A waiting cell, or what makes it; made once it is first in line.
    struct Waiting {
        QPointer<HvLiveBarrageCell> cell;
        CellMaker make;
    };
    void dropWaiting();
    QList<Waiting> m_dataArray;
    QList<QPointer<HvLiveBarrageCell>> m_showBarrages;
    quint64 m_stepTask = 0;
    quint64 m_tickTask = 0;
};
