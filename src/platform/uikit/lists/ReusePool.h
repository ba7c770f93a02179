#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

// Widgets waiting for reuse, by reuse identifier, and the factories registered for them.
class ReusePool {
public:
    using Factory = std::function<QWidget*(const QString& reuseIdentifier)>;

    void registerFactory(const QString& identifier, Factory factory);
    [[nodiscard]] bool hasFactory(const QString& identifier) const {
        return m_factories.contains(identifier);
    }
    // A waiting widget other than the kept one (the kept one first, for the place it is kept
    // for), else a new one from the factory, else nullptr.
    QWidget* take(const QString& identifier, bool forKeptPlace = false);
    // The widget stays as it is until hideWaiting(), so one taken back in the same layout
    // pass never flickers through hidden. One that holds the focus is kept for the place it
    // showed (its row, asked for again as the list reloads): take() gives it to no other place,
    // until hideWaiting(). True when it is kept.
    bool put(const QString& identifier, QWidget* widget);
    // Whether the focus is on the widget or inside it.
    [[nodiscard]] static bool holdsFocus(const QWidget* widget);
    void hideWaiting();
    [[nodiscard]] int waitingCount() const;

private:
    // The kept widget when it waits under the identifier, else nullptr.
    QWidget* takeKept(const QString& identifier);

    QHash<QString, Factory> m_factories;
    QHash<QString, std::vector<QWidget*>> m_waiting;
    QWidget* m_kept = nullptr;
};
