#pragma once

#include "UIBarButtonItem.h"

#include <QList>
#include <QObject>
#include <QPointer>

// What a screen shows in the navigation bar while it is on top: title or title view, left and
// right items. Owns its title view. Every change is announced by changed().
class UINavigationItem : public QObject {
    Q_OBJECT
public:
    explicit UINavigationItem(QObject* parent = nullptr) : QObject(parent) {}
    ~UINavigationItem() override;

    [[nodiscard]] const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    [[nodiscard]] QWidget* titleView() const { return m_titleView; }
    void setTitleView(QWidget* view);

    [[nodiscard]] UIBarButtonItemPtr leftBarButtonItem() const;
    void setLeftBarButtonItem(UIBarButtonItemPtr item);
    [[nodiscard]] const QList<UIBarButtonItemPtr>& leftBarButtonItems() const { return m_leftItems; }
    void setLeftBarButtonItems(const QList<UIBarButtonItemPtr>& items);
    [[nodiscard]] UIBarButtonItemPtr rightBarButtonItem() const;
    void setRightBarButtonItem(UIBarButtonItemPtr item);
    // In order from the right edge inwards.
    [[nodiscard]] const QList<UIBarButtonItemPtr>& rightBarButtonItems() const { return m_rightItems; }
    void setRightBarButtonItems(const QList<UIBarButtonItemPtr>& items);
    [[nodiscard]] bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);

signals:
    void changed();

private:
    QString m_title;
    QPointer<QWidget> m_titleView;
    QList<UIBarButtonItemPtr> m_leftItems;
    QList<UIBarButtonItemPtr> m_rightItems;
    bool m_hidesBackButton = false;
};
