#include "HvLiveBarrage.h"

#include "Clock.h"
#include "HvBarrageRandom.h"
#include "HvLiveBarrageCell.h"

#include <QMouseEvent>

HvLiveBarrage::HvLiveBarrage(QWidget* parent) : QWidget(parent) {}

HvLiveBarrage::~HvLiveBarrage() {
    Clock::cancelAll(this);
    dropWaiting();
}

void HvLiveBarrage::dropWaiting() {
    for (const Waiting& waiting : std::as_const(m_dataArray)) {
        delete waiting.cell.data();
    }
    m_dataArray.clear();
}

void HvLiveBarrage::insertBarrages(const QList<HvLiveBarrageCell*>& cells) {
    m_count += int(cells.size());
    for (HvLiveBarrageCell* cell : cells) {
        cell->setParent(this);
        cell->hide();
        m_dataArray.append(Waiting{cell, {}});
    }
}

void HvLiveBarrage::insertBarrageMakers(const QList<CellMaker>& makers) {
    m_count += int(makers.size());
    for (const CellMaker& make : makers) {
        m_dataArray.append(Waiting{nullptr, make});
    }
}

void HvLiveBarrage::start() {
    if (m_status == Running) {
        return;
    }
    m_status = Running;
    creatBarrage();
}

void HvLiveBarrage::stop() {
    if (m_status != Running) {
        return;
    }
    m_status = Stopped;
    Clock::cancel(m_stepTask);
    Clock::cancel(m_tickTask);
    m_stepTask = 0;
    m_tickTask = 0;
    for (const QPointer<HvLiveBarrageCell>& cell : m_showBarrages) {
        if (cell) {
            cell->pause();
            cell->deleteLater();
        }
    }
    m_showBarrages.clear();
    dropWaiting();
    m_channelArray.clear();
    m_channelCount = 0;
    m_count = 0;
}

void HvLiveBarrage::setChannelCount(int count) {
    count = std::max(0, count);
    while (m_channelArray.size() < count) {
        m_channelArray.append(std::monostate{});
    }
    m_channelArray.resize(count);
    m_channelCount = count;
}

QList<HvLiveBarrageCell*> HvLiveBarrage::showBarrages() const {
    QList<HvLiveBarrageCell*> cells;
    for (const QPointer<HvLiveBarrageCell>& cell : m_showBarrages) {
        if (cell) {
            cells.append(cell);
        }
    }
    return cells;
}

bool HvLiveBarrage::hv_canBarrageSendInTheChannel(HvLiveBarrageCell* inChannel,
                                                  HvLiveBarrageCell* newCell) const {
    if (inChannel->status == HvLiveBarrageCell::Held) {
        return false;
    }
    const double width = this->width();
    const double x = inChannel->presentedX();
    const double widthC = inChannel->barrageSize.width();
    const double widthN = newCell->barrageSize.width();
    if (!inChannel->isMoving()) {
        return true; // it has crossed already
    }
    if (x > width - widthC) {
        return false; // its tail has not come in past the right edge yet
    }
    const double durationC = inChannel->barrageShowDuration;
    const double durationN = newCell->barrageShowDuration;
    if (durationC == durationN && widthC > widthN) {
        return true;
    }
    const double t = durationN * width / (width + widthN);
    const double xAtT = x - t * (width + widthC) / durationC;
    return xAtT < -widthC;
}

int HvLiveBarrage::hv_canBarrageSendInTheChannel(HvLiveBarrageCell* cell) const {
    for (int channel = 0; channel < m_channelArray.size(); ++channel) {
        const auto& entry = m_channelArray.at(channel);
        if (std::holds_alternative<std::monostate>(entry)) {
            return channel;
        }
        HvLiveBarrageCell* last = std::get<QPointer<HvLiveBarrageCell>>(entry);
        // A cell that has left and gone frees its channel.
        if (!last || hv_canBarrageSendInTheChannel(last, cell)) {
            return channel;
        }
    }
    return -1;
}

void HvLiveBarrage::creatBarrage() {
    m_stepTask = 0;
    if (m_status != Running) {
        return;
    }
    if (!m_dataArray.isEmpty() && !m_dataArray.first().cell) {
        Waiting& first = m_dataArray.first();
        if (HvLiveBarrageCell* made = first.make ? first.make() : nullptr) {
            made->setParent(this);
            made->hide();
            first.cell = made;
        } else {
            m_dataArray.removeFirst(); // nothing to make, or a cell deleted while it waited
            --m_count;
        }
    }
    if (!m_dataArray.isEmpty() && m_dataArray.first().cell) {
        HvLiveBarrageCell* cell = m_dataArray.first().cell;
        const double width = this->width();
        cell->setGeometry(int(width), 0, int(cell->barrageSize.width()), int(cell->barrageSize.height()));
        m_margin = cell->margin;
        setChannelCount(cell->channelCount);
        const int channel = hv_canBarrageSendInTheChannel(cell);
        if (channel >= 0) {
            m_dataArray.removeFirst();
            double y = 0;
            if (channel > 0) {
                const auto& above = m_channelArray.at(channel - 1);
                HvLiveBarrageCell* upper = std::holds_alternative<QPointer<HvLiveBarrageCell>>(above)
                                               ? std::get<QPointer<HvLiveBarrageCell>>(above).data()
                                               : nullptr;
                y = upper ? upper->geometry().bottom() + 1 + cell->margin
                          : channel * (cell->barrageSize.height() + cell->margin);
            }
            cell->setGeometry(int(width), int(y), int(cell->barrageSize.width()),
                              int(cell->barrageSize.height()));
            m_channelArray[channel] = QPointer<HvLiveBarrageCell>(cell);
            if (m_delegate) {
                m_delegate->hv_barrageViewWillDisplayCell(this, cell);
            }
            m_showBarrages.append(cell);
            cell->show();
            const QPointer<HvLiveBarrageCell> weak(cell);
            cell->startAnimations(-(cell->barrageSize.width() + width), [this, weak](bool) {
                if (weak) {
                    finishCell(weak);
                }
            });
            if (m_tickTask == 0) {
                tickCells();
            }
        }
    }
    scheduleNextStep();
}

void HvLiveBarrage::scheduleNextStep() {
    const double delay = 1.0 + (HvBarrageRandom::next() % 6) / 10.0;
    m_stepTask = Clock::schedule(
        delay, [this] { creatBarrage(); }, this);
}

void HvLiveBarrage::tickCells() {
    m_tickTask = 0;
    for (HvLiveBarrageCell* cell : showBarrages()) {
        cell->tick();
    }
    if (m_status == Running && !m_showBarrages.isEmpty()) {
        m_tickTask = Clock::schedule(
            kFrameSeconds, [this] { tickCells(); }, this);
    }
}

void HvLiveBarrage::finishCell(HvLiveBarrageCell* cell) {
    cell->hide();
    m_showBarrages.removeAll(QPointer<HvLiveBarrageCell>(cell));
    if (m_delegate) {
        m_delegate->hv_barrageViewDidEndDisplayingCell(this, cell);
    }
    const int before = m_count;
    --m_count;
    if (before <= 1) {
        m_count = 0;
        if (m_delegate) {
            m_delegate->hv_barrageViewCompletedCurrentAnimations();
        }
    }
    cell->deleteLater();
}

void HvLiveBarrage::mousePressEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    for (HvLiveBarrageCell* cell : showBarrages()) {
        const QRectF presented(cell->presentedX(), cell->y(), cell->width(), cell->height());
        if (presented.contains(point)) {
            if (m_delegate) {
                m_delegate->hv_barrageViewDidSelectedCell(this, cell);
            }
            return;
        }
    }
    QWidget::mousePressEvent(event);
}
