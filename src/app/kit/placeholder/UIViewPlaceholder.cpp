/*
 * Shows one placeholder container on a host widget and removes it again. A call takes a ticket for
 * its host and then runs at once on the main thread or is queued for it; a queued job runs only
 * while its ticket is the host's latest. The container and the host's earlier scroll setting live
 * in dynamic properties on the host, so a repeated show reuses the container. The shorter
 * overloads fill in an empty title or default insets and pass on to the full versions.
 */
#include "UIViewPlaceholder.h"

#include "Dispatch.h"
#include "RVPlaceholderView.h"
#include "UIScrollView.h"
#include "UIView.h"
#include "YFPlaceholderContainer.h"

#include <QHash>
#include <QPointer>
#include <QVariant>

#include <mutex>

namespace {

constexpr const char* kContainerProperty = "yf_placeholderContainer";
constexpr const char* kScrollEnabledProperty = "yf_originalScrollEnabled";

// Every show and remove on a host takes a ticket; work that reaches the main thread late runs
// only if no later call on that host came after it, so the last call wins.
struct Tickets {
    std::mutex mutex; // guards latest
    QHash<const QWidget*, quint64> latest;
    // One counter serves all hosts. It starts at 1 because 0 is what the hash returns for a host
    // without an entry, so no ticket can match a missing one.
    quint64 next = 1;
};

Tickets& tickets() {
    static Tickets t;
    return t;
}

quint64 takeTicket(const QWidget* host) {
    auto& t = tickets();
    std::lock_guard lock(t.mutex);
    const quint64 ticket = t.next++;
    t.latest.insert(host, ticket);
    return ticket;
}

// If a queued show holds ticket 5 and a remove then takes 6, the show finds 6 here and is dropped.
// A host with no entry gives 0, which also makes older jobs stale.
bool isLatest(const QWidget* host, quint64 ticket) {
    auto& t = tickets();
    std::lock_guard lock(t.mutex);
    return t.latest.value(host) == ticket;
}

// Drops the host's ticket when it goes, so a later widget at the same address starts afresh.
void forgetWhenDestroyed(QWidget* host) {
    static const char* kWatched = "yf_ticketWatched";
    // The marker property keeps repeated shows from connecting to destroyed again and again.
    if (host->property(kWatched).toBool()) {
        return;
    }
    host->setProperty(kWatched, true);
    // The host is being destroyed when this runs, so its pointer serves only as a key and is not
    // dereferenced.
    QObject::connect(host, &QObject::destroyed, [host] {
        auto& t = tickets();
        std::lock_guard lock(t.mutex);
        t.latest.remove(host);
    });
}

void forget(const QWidget* host, quint64 ticket) {
    auto& t = tickets();
    std::lock_guard lock(t.mutex);
    // A later call may have taken a newer ticket in the meantime; its entry has to stay, or its
    // queued job would be dropped as stale.
    if (t.latest.value(host) == ticket) {
        t.latest.remove(host);
    }
}

// Runs fn on the main thread: at once when already there, else queued while the host lives.
void onMain(QWidget* host, quint64 ticket, std::function<void()> fn) {
    if (dispatch::isMainThread()) {
        fn();
        return;
    }
    dispatch::mainAsync(
        [host, ticket, fn = std::move(fn)] {
            if (isLatest(host, ticket)) {
                fn();
            }
        },
        host);
}

void showOnMain(QWidget* host, QWidget* view, const UIEdgeInsets& insets, std::function<void()> tapHandle) {
    // A custom view can be deleted while its job waits in the queue. Leaving here keeps the host's
    // scrolling untouched in that case.
    if (!view) {
        return;
    }
    forgetWhenDestroyed(host);
    if (auto* scroll = qobject_cast<UIScrollView*>(host)) {
        YFPlaceholderContainer* shown = yf_placeholderContainer(host);
        if (shown && shown->parentWidget() == host) {
            // Showing again: what to restore is still the state from before the first show.
            scroll->setScrollEnabled(host->property(kScrollEnabledProperty).toBool());
        }
        // For a list that scrolls, the first show saves true and turns scrolling off. A second
        // show puts true back first and saves true again; otherwise it would save false and
        // removal would leave the list fixed.
        host->setProperty(kScrollEnabledProperty, scroll->isScrollEnabled());
        scroll->setScrollEnabled(false);
    }
    YFPlaceholderContainer* container = yf_placeholderContainer(host);
    if (!container) {
        container = new YFPlaceholderContainer;
    }
    if (container->parentWidget() != host) {
        // Makes the host the container's owner, so the container is deleted along with it.
        // didMoveToSuperview is called by hand because Qt's setParent knows nothing of it.
        container->setParent(host);
        container->didMoveToSuperview();
        host->setProperty(kContainerProperty, QVariant::fromValue<QObject*>(container));
    }
    UIView::performWithoutAnimation([&] {
        // The container may already hold an earlier placeholder, so it is reset before anything
        // new is set. Insets and view are in place by the time setupConstraints runs.
        container->prepareForReuse();
        container->setContentEdgeInsets(insets);
        container->setPlaceHolderView(view);
        container->setupConstraints();
        container->setYf_containerTapHandle(std::move(tapHandle));
    });
}

void removeOnMain(QWidget* host) {
    YFPlaceholderContainer* container = yf_placeholderContainer(host);
    // Without a container there may be no saved scroll setting; reading it would give false and
    // switch scrolling off on a host that never showed a placeholder.
    if (!container) {
        return;
    }
    // deleteLater waits for the event loop, so hiding takes the container off the screen at once.
    container->hide();
    container->deleteLater();
    // Cleared now so that a show arriving before the deletion makes a new container and does not
    // reuse the one about to go.
    host->setProperty(kContainerProperty, QVariant());
    if (auto* scroll = qobject_cast<UIScrollView*>(host)) {
        scroll->setScrollEnabled(host->property(kScrollEnabledProperty).toBool());
    }
}

} // namespace

YFPlaceholderContainer* yf_placeholderContainer(const QWidget* host) {
    // An unset property converts to a null pointer, which qobject_cast passes on, so a host
    // without a container gives null like a null host.
    return host ? qobject_cast<YFPlaceholderContainer*>(host->property(kContainerProperty).value<QObject*>())
                : nullptr;
}

void yf_showPlaceholderViewWithType(QWidget* host, qint64 type, std::function<void()> tapHandle) {
    yf_showPlaceholderViewWithType(host, type, QString(), UIEdgeInsets{}, std::move(tapHandle));
}

void yf_showPlaceholderViewWithType(QWidget* host, qint64 type, const QString& title,
                                    std::function<void()> tapHandle) {
    yf_showPlaceholderViewWithType(host, type, title, UIEdgeInsets{}, std::move(tapHandle));
}

void yf_showPlaceholderViewWithType(QWidget* host, qint64 type, const UIEdgeInsets& edgeInset,
                                    std::function<void()> tapHandle) {
    yf_showPlaceholderViewWithType(host, type, QString(), edgeInset, std::move(tapHandle));
}

void yf_showPlaceholderViewWithType(QWidget* host, qint64 type, const QString& title,
                                    const UIEdgeInsets& edgeInset, std::function<void()> tapHandle) {
    if (!host) {
        return;
    }
    const quint64 ticket = takeTicket(host);
    // Widgets are made on the main thread only, so the view is built where it is shown.
    onMain(host, ticket, [host, type, title, edgeInset, tapHandle = std::move(tapHandle)] {
        // The handler goes to the placeholder's button and the container gets an empty one, so the
        // container is given no tap action of its own here.
        showOnMain(host, RVPlaceholderView::placeholderWithType(type, title, tapHandle), edgeInset, {});
    });
}

void yf_showCustomPlaceholderView(QWidget* host, QWidget* view, std::function<void()> tapHandle) {
    yf_showCustomPlaceholderView(host, view, UIEdgeInsets{}, std::move(tapHandle));
}

void yf_showCustomPlaceholderView(QWidget* host, QWidget* view, const UIEdgeInsets& edgeInset,
                                  std::function<void()> tapHandle) {
    // Checked before a ticket is taken, so a call without a view does not cancel an earlier one
    // still in the queue.
    if (!host || !view) {
        return;
    }
    const quint64 ticket = takeTicket(host);
    // The view may be deleted before the queued job runs; the guard then turns null and showOnMain
    // does nothing.
    QPointer<QWidget> guard(view);
    onMain(host, ticket, [host, guard, edgeInset, tapHandle = std::move(tapHandle)] {
        showOnMain(host, guard, edgeInset, tapHandle);
    });
}

void yf_removePlaceholderView(QWidget* host) {
    if (!host) {
        return;
    }
    const quint64 ticket = takeTicket(host);
    onMain(host, ticket, [host, ticket] {
        removeOnMain(host);
        // Comes after the removal. Dropping the entry keeps the hash small, and shows queued
        // before this call still find their tickets out of date.
        forget(host, ticket);
    });
}
