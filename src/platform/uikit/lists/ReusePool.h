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
    // A waiting widget, else a new one from the factory, else nullptr.
    QWidget* take(const QString& identifier);
    // The widget stays as it is until hideWaiting(), so one taken back in the same layout
    // pass never flickers through hidden.
    void put(const QString& identifier, QWidget* widget);
    void hideWaiting();
    [[nodiscard]] int waitingCount() const;

private:
    QHash<QString, Factory> m_factories;
    QHash<QString, std::vector<QWidget*>> m_waiting;
};
