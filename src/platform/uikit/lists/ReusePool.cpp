#include "ReusePool.h"

#include <QWidget>

void ReusePool::registerFactory(const QString& identifier, Factory factory) {
    m_factories.insert(identifier, std::move(factory));
}

QWidget* ReusePool::take(const QString& identifier) {
    auto it = m_waiting.find(identifier);
    if (it != m_waiting.end() && !it->empty()) {
        QWidget* widget = it->back();
        it->pop_back();
        return widget;
    }
    auto factory = m_factories.constFind(identifier);
    if (factory == m_factories.constEnd()) {
        return nullptr;
    }
    return (*factory)(identifier);
}

void ReusePool::put(const QString& identifier, QWidget* widget) {
    m_waiting[identifier].push_back(widget);
}

void ReusePool::hideWaiting() {
    for (const auto& list : m_waiting) {
        for (QWidget* widget : list) {
            if (!widget->isHidden()) {
                widget->hide();
            }
        }
    }
}

int ReusePool::waitingCount() const {
    int count = 0;
    for (const auto& list : m_waiting) {
        count += int(list.size());
    }
    return count;
}
