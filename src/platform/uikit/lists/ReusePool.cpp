/*
 * Lends widgets to a list's layout pass: put() hands them in, take() gives them out or makes new
 * ones, and hideWaiting() ends the pass by hiding those left over. During the pass m_wanted and
 * m_kept reserve widgets for the keys they showed. The pool holds plain pointers and deletes
 * nothing, so a waiting widget must stay alive and be put only once.
 */
#include "ReusePool.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <utility>

void ReusePool::registerFactory(const QString& identifier, Factory factory) {
    m_factories.insert(identifier, std::move(factory));
}

QWidget* ReusePool::take(const QString& identifier, const QString& key, bool* showedKey) {
    if (showedKey) {
        *showedKey = false;
    }
    auto it = m_waiting.find(identifier);
    if (it != m_waiting.end()) {
        std::vector<Waiting>& list = *it;
        // Its own first; else the most recently left of those nobody asks for.
        auto found = list.end();
        if (!key.isEmpty()) {
            found = std::find_if(list.begin(), list.end(), [&key](const Waiting& w) { return w.key == key; });
        }
        if (found == list.end()) {
            const auto free = std::find_if(list.rbegin(), list.rend(), [this](const Waiting& w) {
                return w.widget != m_kept && !m_wanted.count(w.key);
            });
            // base() of a reverse iterator points one element further on, so step once more before
            // converting; a match on the last of three gives index 2.
            found = free == list.rend() ? list.end() : std::next(free).base();
        }
        if (found != list.end()) {
            if (showedKey) {
                *showedKey = !key.isEmpty() && found->key == key;
            }
            QWidget* taken = found->widget;
            list.erase(found);
            // Only the search by key can reach the kept widget, as the fallback skips it; its
            // reservation ends here.
            if (taken == m_kept) {
                m_kept = nullptr;
            }
            return taken;
        }
    }
    auto factory = m_factories.constFind(identifier);
    if (factory == m_factories.constEnd()) {
        return nullptr;
    }
    return (*factory)(identifier);
}

bool ReusePool::put(const QString& identifier, QWidget* widget, const QString& key) {
    m_waiting[identifier].push_back({widget, key});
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
    m_wanted.clear();
    for (const auto& list : m_waiting) {
        for (const Waiting& waiting : list) {
            // isHidden() rather than isVisible(): under a hidden parent a widget is not visible,
            // yet would reappear with the parent unless hidden itself.
            if (!waiting.widget->isHidden()) {
                waiting.widget->hide();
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
