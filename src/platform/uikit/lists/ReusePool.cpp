#include "ReusePool.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <utility>

void ReusePool::registerFactory(const QString& identifier, Factory factory) {
    m_factories.insert(identifier, std::move(factory));
}

QWidget* ReusePool::take(const QString& identifier, bool forKeptPlace) {
    if (QWidget* kept = forKeptPlace ? takeKept(identifier) : nullptr) {
        return kept;
    }
    auto it = m_waiting.find(identifier);
    if (it != m_waiting.end()) {
        for (auto widget = it->rbegin(); widget != it->rend(); ++widget) {
            if (*widget != m_kept) {
                QWidget* taken = *widget;
                it->erase(std::next(widget).base());
                return taken;
            }
        }
    }
    auto factory = m_factories.constFind(identifier);
    if (factory == m_factories.constEnd()) {
        return nullptr;
    }
    return (*factory)(identifier);
}

QWidget* ReusePool::takeKept(const QString& identifier) {
    auto it = m_waiting.find(identifier);
    if (!m_kept || it == m_waiting.end()) {
        return nullptr;
    }
    const auto found = std::find(it->begin(), it->end(), m_kept);
    if (found == it->end()) {
        return nullptr;
    }
    it->erase(found);
    return std::exchange(m_kept, nullptr);
}

bool ReusePool::put(const QString& identifier, QWidget* widget) {
    m_waiting[identifier].push_back(widget);
    if (holdsFocus(widget)) {
        m_kept = widget;
        return true;
    }
    return false;
}

bool ReusePool::holdsFocus(const QWidget* widget) {
    const QWidget* focused = QApplication::focusWidget();
    return focused && widget && (focused == widget || widget->isAncestorOf(focused));
}

void ReusePool::hideWaiting() {
    m_kept = nullptr;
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
