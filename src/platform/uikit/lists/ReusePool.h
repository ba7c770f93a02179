#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <set>
#include <vector>

class QWidget;

// Widgets waiting for reuse, by reuse identifier, and the factories registered for them. A
// waiting widget remembers the key of what it showed last (a row's data, or its place), so a
// list that lays its rows out anew gives each row the widget that showed it: the focus, and
// the element a screen reader holds, stay with the row rather than with whichever row its
// widget would go to.
class ReusePool {
public:
    using Factory = std::function<QWidget*(const QString& reuseIdentifier)>;

    void registerFactory(const QString& identifier, Factory factory);
    [[nodiscard]] bool hasFactory(const QString& identifier) const {
        return m_factories.contains(identifier);
    }
    // The keys of what the layout pass under way is about to make: their widgets go to no other
    // key until hideWaiting().
    void setWantedKeys(std::set<QString> keys) { m_wanted = std::move(keys); }
    // The waiting widget that showed the key, else one that showed nothing wanted (and does not
    // hold the focus), else a new one from the factory, else nullptr. `showedKey` tells whether
    // the widget is the one that showed the key (what it shows next is then no new content).
    QWidget* take(const QString& identifier, const QString& key = {}, bool* showedKey = nullptr);
    // The widget stays as it is until hideWaiting(), so one taken back in the same layout
    // pass never flickers through hidden. One that holds the focus goes to no other key until
    // hideWaiting(); true when it holds it.
    bool put(const QString& identifier, QWidget* widget, const QString& key = {});
    // The key of a list's place (a row of a section) for what is known by nothing else.
    [[nodiscard]] static QString placeKey(int section, int index) {
        return QStringLiteral("#%1.%2").arg(section).arg(index);
    }
    // Whether the focus is on the widget or inside it.
    [[nodiscard]] static bool holdsFocus(const QWidget* widget);
    void hideWaiting();
    [[nodiscard]] int waitingCount() const;

private:
    struct Waiting {
        QWidget* widget = nullptr;
        QString key;
    };

    QHash<QString, Factory> m_factories;
    QHash<QString, std::vector<Waiting>> m_waiting;
    std::set<QString> m_wanted;
    QWidget* m_kept = nullptr;
};
