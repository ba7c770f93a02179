/*
 * Shows one notice cell at a time and rolls the next one in from below. reloadDataAndStartRoll
 * puts up row 0 and starts a cycle: scheduleRoll waits for the stay interval, roll animates two
 * cells, and its completion makes the new cell current and schedules again. Cells that leave go to
 * m_free, from which the data source can dequeue them. stopRoll ends the cycle, and m_generation
 * tells a late completion that it no longer counts.
 */
#include "RollingNoticeView.h"

#include "Clock.h"
#include "Log.h"
#include "UIAccessibility.h"
#include "UIView.h"

#include <QLabel>
#include <QMouseEvent>

RollingNoticeCell::RollingNoticeCell(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), m_reuseIdentifier(reuseIdentifier), m_contentView(new QWidget(this)) {
    // Also covers the cell's children, so releases over a notice reach the RollingNoticeView and
    // count as taps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RollingNoticeCell::resizeEvent(QResizeEvent*) {
    m_contentView->setGeometry(rect());
}

RollingNoticeView::RollingNoticeView(QWidget* parent) : QWidget(parent) {
    installPaintedAccessibleFactory();
}

RollingNoticeView::~RollingNoticeView() {
    // The waiting task and the animation's completion both hold this, so they are ended first.
    stopRoll();
}

void RollingNoticeView::registerClass(const QString& identifier, CellFactory factory) {
    m_factories.insert(identifier, std::move(factory));
}

RollingNoticeCell* RollingNoticeView::dequeueReusableCellWithIdentifier(const QString& identifier) {
    for (qsizetype i = 0; i < m_free.size(); ++i) {
        if (m_free.at(i)->reuseIdentifier() == identifier) {
            // Taken out of the list, so two rows can't get the same free cell. It stays hidden
            // until cellAt shows it.
            return m_free.takeAt(i);
        }
    }
    const auto factory = m_factories.constFind(identifier);
    if (factory == m_factories.constEnd()) {
        logWarning(QStringLiteral("rolling notice view: no cell registered as %1").arg(identifier));
        return nullptr;
    }
    // A registered factory must return a cell, as the result is used at once.
    RollingNoticeCell* cell = (*factory)(identifier);
    cell->setParent(this);
    return cell;
}

void RollingNoticeView::recycle(RollingNoticeCell* cell) {
    if (cell) {
        cell->hide();
        m_free.append(cell);
    }
}

RollingNoticeCell* RollingNoticeView::cellAt(int index) {
    RollingNoticeCell* cell =
        m_dataSource ? m_dataSource->rollingNoticeViewCellAtIndex(this, index) : nullptr;
    if (cell) {
        // A cell on show must not stay in the free list, or a later dequeue could hand it out
        // while it is visible. removeAll also drops repeated entries.
        m_free.removeAll(cell);
        cell->setParent(this);
        cell->resize(size());
        cell->show();
    }
    return cell;
}

void RollingNoticeView::reloadDataAndStartRoll() {
    // Has to come before m_current is recycled, because stopRoll tells the cell on show from the
    // others by it. Recycling it then lets row 0 reuse that cell.
    stopRoll();
    recycle(m_current);
    m_current = nullptr;
    m_index = 0;
    m_rows = m_dataSource ? std::max(0, m_dataSource->numberOfRowsForRollingNoticeView(this)) : 0;
    if (m_rows == 0) {
        return;
    }
    m_current = cellAt(0);
    if (m_current) {
        m_current->move(0, 0);
    }
    UIAccessibility::postNameChanged(this);
    scheduleRoll();
}

void RollingNoticeView::stopRoll() {
    // Raised before the animations are removed, so a completion that still runs finds a different
    // number and returns without changing the current cell or scheduling again.
    ++m_generation;
    if (m_task) {
        Clock::cancel(m_task);
        m_task = 0;
    }
    m_animating = false;
    for (RollingNoticeCell* cell : findChildren<RollingNoticeCell*>(Qt::FindDirectChildrenOnly)) {
        UIView::removeAllAnimations(cell);
        if (cell != m_current) {
            recycle(cell);
        } else {
            // Puts a cell caught halfway out back in full view.
            cell->move(0, 0);
        }
    }
}

void RollingNoticeView::scheduleRoll() {
    // A single row has nothing to roll to, so it simply stays.
    if (m_rows < 2) {
        return;
    }
    m_task = Clock::schedule(
        m_stayInterval,
        [this] {
            // The task has fired; clearing it keeps stopRoll from cancelling a finished one.
            m_task = 0;
            roll();
        },
        this);
}

void RollingNoticeView::roll() {
    // Wraps round: with 3 rows, index 2 is followed by 0.
    const int nextIndex = (m_index + 1) % m_rows;
    RollingNoticeCell* next = cellAt(nextIndex);
    // Without a cell nothing is scheduled, so rolling rests on the current row until the next
    // reload.
    if (!next) {
        return;
    }
    // Guarded, as the cell may be deleted while the animation runs.
    QPointer<RollingNoticeCell> leaving = m_current;
    next->move(0, height());
    m_animating = true;
    const quint64 generation = m_generation;
    const int h = height();
    const int w = width();
    UIView::animate(
        m_animationDuration, 0.0, UIViewAnimationCurve::Linear,
        [&] {
            if (leaving) {
                // Both cells move up by one height: at 30 high the leaving one goes from 0 to -30
                // and the next from 30 to 0.
                UIView::setFrame(leaving, QRect(0, -h, w, h));
            }
            UIView::setFrame(next, QRect(0, 0, w, h));
        },
        [this, leaving, next = QPointer<RollingNoticeCell>(next), nextIndex, generation](bool) {
            if (generation != m_generation) {
                return;
            }
            m_animating = false;
            // The data source may return the same cell for both rows; recycling it would hide the
            // one now on show.
            if (leaving && leaving != next) {
                recycle(leaving);
            }
            m_current = next;
            // Changed only once the roll is done, so a tap during the animation reports the row
            // that is leaving.
            m_index = nextIndex;
            UIAccessibility::postNameChanged(this);
            scheduleRoll();
        });
}

void RollingNoticeView::resizeEvent(QResizeEvent*) {
    // During a roll the animation sets the frames, and placing the cell here would disturb it.
    if (m_current && !m_animating) {
        m_current->setGeometry(rect());
    }
}

void RollingNoticeView::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the view and released outside is no tap.
    if (rect().contains(event->position().toPoint())) {
        tapped();
    }
}

void RollingNoticeView::tapped() {
    if (m_delegate && m_rows > 0) {
        m_delegate->rollingNoticeViewDidClickAtIndex(this, m_index);
    }
}

QString RollingNoticeView::accessibleText() const {
    if (!m_current) {
        return accessibleName();
    }
    // A name set on the cell wins over the texts gathered from its children.
    if (!m_current->accessibleName().isEmpty()) {
        return m_current->accessibleName();
    }
    QStringList texts;
    for (QWidget* child : m_current->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(child)) {
            texts << UIAccessibility::drawnText(label); // a rich label's words, not its markup
        } else if (auto* painted = dynamic_cast<PaintedAccessibleSource*>(child)) {
            texts << painted->accessibleText();
        }
    }
    // Empty texts would leave double spaces in the joined string; a null QString compares equal to
    // an empty one, so both go.
    texts.removeAll(QString());
    return texts.join(QLatin1Char(' '));
}
