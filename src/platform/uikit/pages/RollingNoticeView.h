#pragma once

#include "PaintedAccessible.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class RollingNoticeView;

// A row of the rolling notice view, reused by identifier; subclasses put their views into
// contentView().
class RollingNoticeCell : public QWidget {
    Q_OBJECT
public:
    explicit RollingNoticeCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    [[nodiscard]] const QString& reuseIdentifier() const { return m_reuseIdentifier; }
    [[nodiscard]] QWidget* contentView() const { return m_contentView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_reuseIdentifier;
    QWidget* m_contentView;
};

class RollingNoticeViewDataSource {
public:
    virtual ~RollingNoticeViewDataSource() = default;
    virtual int numberOfRowsForRollingNoticeView(RollingNoticeView* view) = 0;
    virtual RollingNoticeCell* rollingNoticeViewCellAtIndex(RollingNoticeView* view, int index) = 0;
};

class RollingNoticeViewDelegate {
public:
    virtual ~RollingNoticeViewDelegate() = default;
    virtual void rollingNoticeViewDidClickAtIndex(RollingNoticeView* view, int index) {
        Q_UNUSED(view);
        Q_UNUSED(index);
    }
};

// A one-row window whose rows roll upwards in turn: each row stays stayInterval seconds, then
// the next slides in from below over animationDuration, wrapping from the last row to the first.
// Timing runs on the foundation clock. With a single row nothing rolls.
class RollingNoticeView : public QWidget, public PaintedAccessibleSource {
    Q_OBJECT
public:
    explicit RollingNoticeView(QWidget* parent = nullptr);
    ~RollingNoticeView() override;

    void setDataSource(RollingNoticeViewDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(RollingNoticeViewDelegate* delegate) { m_delegate = delegate; }
    using CellFactory = std::function<RollingNoticeCell*(const QString& reuseIdentifier)>;
    void registerClass(const QString& identifier, CellFactory factory);
    template <typename Cell> void registerClass(const QString& identifier) {
        registerClass(identifier, [](const QString& id) -> RollingNoticeCell* { return new Cell(id); });
    }
    // A free cell of that identifier, or a new one; null when the identifier is unknown.
    RollingNoticeCell* dequeueReusableCellWithIdentifier(const QString& identifier);

    void setStayInterval(double seconds) { m_stayInterval = std::max(0.1, seconds); }
    [[nodiscard]] double stayInterval() const { return m_stayInterval; }
    void setAnimationDuration(double seconds) { m_animationDuration = std::max(0.0, seconds); }

    // Asks the data source again, shows row 0 and starts rolling.
    void reloadDataAndStartRoll();
    void stopRoll();
    [[nodiscard]] bool isRolling() const { return m_task != 0 || m_animating; }
    [[nodiscard]] int currentIndex() const { return m_index; }
    [[nodiscard]] RollingNoticeCell* currentCell() const { return m_current; }

    [[nodiscard]] QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    [[nodiscard]] QString accessibleText() const override;
    [[nodiscard]] bool hasAccessiblePress() const override { return m_rows > 0; }
    void accessiblePress() override { tapped(); }

    static constexpr double kDefaultStay = 2.0;
    static constexpr double kDefaultAnimation = 0.5;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void recycle(RollingNoticeCell* cell);
    [[nodiscard]] RollingNoticeCell* cellAt(int index);
    void scheduleRoll();
    void roll();
    void tapped();

    RollingNoticeViewDataSource* m_dataSource = nullptr;
    RollingNoticeViewDelegate* m_delegate = nullptr;
    QHash<QString, CellFactory> m_factories;
    QList<RollingNoticeCell*> m_free;
    QPointer<RollingNoticeCell> m_current;
    double m_stayInterval = kDefaultStay;
    double m_animationDuration = kDefaultAnimation;
    int m_rows = 0;
    int m_index = 0;
    quint64 m_task = 0;
    quint64 m_generation = 0;
    bool m_animating = false;
};
