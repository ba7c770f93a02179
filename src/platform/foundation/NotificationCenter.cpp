/*
 * Keeps the observers in one list under a mutex and delivers each posted notification to those
 * registered under its name. post copies the matches under the lock and calls them after releasing
 * it, so a handler may itself post, add or remove observers. For the same reason, removing an
 * observer does not call back a delivery already copied or queued.
 */
#include "NotificationCenter.h"

#include <QThread>

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const QObject* context,
                                                          Handler handler) {
    std::lock_guard lock(m_mutex);
    const Token token = m_nextToken++;
    // The raw pointer is only compared and tested, never dereferenced; guard turns null when the
    // context is destroyed.
    m_observers.push_back({token, name, context, QPointer<const QObject>(context),
                           std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [token](const Observer& o) { return o.token == token; });
}

void NotificationCenter::removeObserver(const QObject* context, const QString& name) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [&](const Observer& o) {
        return o.context == context && (name.isEmpty() || o.name == name);
    });
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo) {
    std::vector<Observer> targets;
    {
        std::lock_guard lock(m_mutex);
        // Observers whose context died are pruned here rather than in a destroyed() hook, so
        // contexts need not be QObjects living on a particular thread.
        std::erase_if(m_observers, [](const Observer& o) { return o.context && !o.guard; });
        for (const auto& o : m_observers) {
            if (o.name == name) {
                targets.push_back(o);
            }
        }
    }
    const Notification note{name, object, userInfo};
    for (const auto& o : targets) {
        // Without a context there is no thread to switch to, so the handler runs on the posting
        // thread.
        if (!o.context) {
            (*o.handler)(note);
            continue;
        }
        QObject* context = const_cast<QObject*>(o.guard.data());
        if (!context) {
            continue;
        }
        if (context->thread() == QThread::currentThread()) {
            (*o.handler)(note);
        } else {
            // The lambda shares ownership of the handler, which thus outlives a removal before the
            // call runs. Qt discards the queued call if the context is destroyed first.
            auto handler = o.handler;
            QMetaObject::invokeMethod(
                context, [handler, note] { (*handler)(note); }, Qt::QueuedConnection);
        }
    }
}

int NotificationCenter::observerCount(const QString& name) const {
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto& o : m_observers) {
        if (o.name == name && (!o.context || o.guard)) {
            ++count;
        }
    }
    return count;
}
