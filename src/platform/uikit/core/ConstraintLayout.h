#pragma once

#include "ConstraintMaker.h"

#include <QList>
#include <QObject>
#include <QPointer>

// Places the constrained children of one superview. Lives as the superview's child and runs
// on its resizes and layout requests.
class ConstraintLayout : public QObject {
    Q_OBJECT
public:
    enum class Mode { Add, Replace, Update };
    static void add(QWidget* view, const QList<Constraint>& constraints, Mode mode);
    static void layout(QWidget* superview);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ConstraintLayout(QWidget* superview);
    static ConstraintLayout* of(QWidget* superview, bool create);
    void run();
    void place(QWidget* view, const QList<Constraint>& constraints);

    struct Entry {
        QPointer<QWidget> view;
        QList<Constraint> constraints;
    };
    QWidget* m_superview;
    QList<Entry> m_entries;
    bool m_running = false;
};
