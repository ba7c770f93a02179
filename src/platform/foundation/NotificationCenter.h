#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

// Named notifications with object and userInfo payloads. An observer is tied to a context
// object: it is called on the context's thread (at once when posted there, else queued), and
// never after the context has been destroyed.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = quint64;

    static NotificationCenter& defaultCenter();

    Token addObserver(const QString& name, const QObject* context, Handler handler);
    void removeObserver(Token token);
    // Removes every observation of the context (all names, or one name).
    void removeObserver(const QObject* context, const QString& name = {});

    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

    [[nodiscard]] int observerCount(const QString& name) const;

private:
    struct Observer {
        Token token;
        QString name;
        const QObject* context;
        QPointer<const QObject> guard;
        std::shared_ptr<Handler> handler;
    };

    mutable std::mutex m_mutex; // guards m_observers and m_nextToken
    std::vector<Observer> m_observers;
    Token m_nextToken = 1;
};
