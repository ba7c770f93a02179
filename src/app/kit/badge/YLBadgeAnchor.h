#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class YLBadge;

// Keeps a badge's reference rectangle on a sibling icon's frame, so a badge attached before
// the icon's first layout follows the icon to where it is finally drawn.
class YLBadgeAnchor : public QObject {
    Q_OBJECT
public:
    // Owned by the badge; replaces any anchor the badge had.
    static void attach(YLBadge* badge, QWidget* icon);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    YLBadgeAnchor(YLBadge* badge, QWidget* icon);
    void follow();

    YLBadge* m_badge;
    QPointer<QWidget> m_icon;
};
