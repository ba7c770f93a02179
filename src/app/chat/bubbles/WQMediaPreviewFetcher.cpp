/*
 * Settles each request for a picture at once where it can, and otherwise through one download for
 * each URL. fetch() gives out a ticket and either queues an answer, joins the running download or
 * starts one; the network layer's callbacks then lead to tellProgress() and finish(). A waiter
 * stays listed under its URL until finish() takes the list, while its ticket in the live set
 * decides whether it may still be called. Codes of stopped downloads are held in memory and turn
 * away later untapped requests.
 */
#include "WQMediaPreviewFetcher.h"

#include "Dispatch.h"
#include "ImageLoader.h"
#include "RVNetwork.h"
#include "RVStoppedDownload.h"
#include "ServerPictureUrl.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

QString keyFor(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

WQMediaPreviewFetcher& WQMediaPreviewFetcher::shared() {
    static WQMediaPreviewFetcher instance;
    return instance;
}

QString WQMediaPreviewFetcher::cachePath(const QUrl& url) {
    return ImageLoader::shared().cachePathForURL(url);
}

// The address is checked first, so a file lying at the path of an address that is not allowed does
// not count as kept.
bool WQMediaPreviewFetcher::isKept(const QUrl& url) {
    return server_picture_url::isAllowed(url) && QFileInfo(cachePath(url)).isFile();
}

qint64 WQMediaPreviewFetcher::maxBytes(Kind kind) {
    switch (kind) {
    case Kind::Poster:
        return kMaxPosterBytes;
    case Kind::Thumbnail:
        return kMaxThumbnailBytes;
    case Kind::Original:
        break;
    }
    return ImageLoader::byteLimit(ImageKind::Original);
}

// A tap lifts only the own-server condition; the address must be allowed either way.
bool WQMediaPreviewFetcher::mayFetch(const QUrl& url, bool tapped) {
    return server_picture_url::isAllowed(url) && (tapped || RVNetwork::isOwnServerUrl(url.toString()));
}

WQMediaPreviewFetcher::Ticket WQMediaPreviewFetcher::fetch(const QUrl& url, Kind kind, qint64 statedSize,
                                                           bool tapped, const QObject* context, Done done,
                                                           Progress progress) {
    // Whether a context was given is stored apart, since a QPointer reads null both for none and
    // for one destroyed since.
    Waiter waiter{m_nextTicket++, context, context != nullptr, tapped, std::move(done), std::move(progress)};
    const Ticket ticket = waiter.ticket;
    // The ticket must be live before an answer is queued, as answerSoon() drops a waiter whose
    // ticket is not in the set.
    m_live.insert(ticket);
    const QString key = keyFor(url);
    if (!server_picture_url::isAllowed(url)) {
        answerSoon(std::move(waiter), Outcome::Failed);
        return ticket;
    }
    if (isKept(url)) {
        answerSoon(std::move(waiter), Outcome::Kept);
        return ticket;
    }
    // Joining comes before the tap rule, so an untapped request can share a download that a tap
    // began. The bounds stay those of the request that started it.
    if (auto running = m_running.find(key); running != m_running.end()) {
        running->push_back(std::move(waiter));
        return ticket;
    }
    if (!mayFetch(url, tapped)) {
        answerSoon(std::move(waiter), Outcome::WaitsForTap);
        return ticket;
    }
    if (!tapped && m_stopped.contains(key)) {
        answerSoon(std::move(waiter), Outcome::Failed);
        return ticket;
    }
    // Listed before the download starts, so its callbacks find the waiter.
    m_running[key].push_back(std::move(waiter));
    download(url, kind, statedSize, tapped);
    return ticket;
}

// The waiter itself stays in its list; answerSoon() and tellProgress() pass over it once the
// ticket is gone.
void WQMediaPreviewFetcher::cancel(Ticket ticket) {
    m_live.remove(ticket);
}

QString WQMediaPreviewFetcher::stopReason(const QUrl& url, qint64 statedSize) const {
    const auto stopped = m_stopped.constFind(keyFor(url));
    return stopped == m_stopped.constEnd() ? QString() : RVStoppedDownload::textFor(*stopped, statedSize);
}

void WQMediaPreviewFetcher::answerSoon(Waiter waiter, Outcome outcome) {
    dispatch::mainAsync([this, waiter = std::move(waiter), outcome] {
        // Removing the ticket comes first in the test, so it is spent even when there is no
        // callback or the context has gone.
        if (m_live.remove(waiter.ticket) && waiter.done && (!waiter.hasContext || waiter.context)) {
            waiter.done(outcome);
        }
    });
}

void WQMediaPreviewFetcher::download(const QUrl& url, Kind kind, qint64 statedSize, bool tapped) {
    const QString key = keyFor(url);
    const QString path = cachePath(url);
    QDir().mkpath(QFileInfo(path).path());
    RVNetwork::reqForDownloadWithUrl(
        key, path,
        [this, key](const RVProgress& progress) {
            const qint64 received = progress.completedUnitCount;
            // A negative total becomes 0, the value that stands for unknown: -1 is told as 0.
            const qint64 expected = std::max<qint64>(0, progress.totalUnitCount);
            dispatch::mainAsync([this, key, received, expected] { tellProgress(key, received, expected); });
        },
        [this, url, kind, statedSize, key, path](bool success, const std::optional<QByteArray>&,
                                                 const std::optional<RVNetworkError>& error) {
            // Returns before the stopped table and finish() are touched, because the same waiters
            // may yet be served by a second download.
            if (isAddressOutOfReach(error)) {
                redirectedAway(url, kind, statedSize);
                return;
            }
            const bool kept = success && QFileInfo(path).isFile();
            // Only a tap asks a stopped address again: what it brings is what is so now.
            if (isStoppedDownload(error)) {
                m_stopped.insert(key, error->code);
            } else {
                // Any other result clears the mark, a plain failure included, so an untapped
                // request may try again.
                m_stopped.remove(key);
            }
            if (kept) {
                ImageLoader::shared().trimDiskSoon();
            }
            finish(key, kept ? Outcome::Kept : Outcome::Failed);
        },
        statedSize, maxBytes(kind),
        tapped ? RVNetwork::Reach::AnyWebAddress : RVNetwork::Reach::OwnServerOnly);
}

void WQMediaPreviewFetcher::redirectedAway(const QUrl& url, Kind kind, qint64 statedSize) {
    const QString key = keyFor(url);
    const auto running = m_running.constFind(key);
    // A cancelled tap does not count: if its ticket is no longer live, the waiters are told to
    // wait for a tap.
    const bool tappedSince = running != m_running.constEnd() &&
                             std::any_of(running->begin(), running->end(), [this](const Waiter& waiter) {
                                 return waiter.tapped && m_live.contains(waiter.ticket);
                             });
    if (tappedSince) {
        download(url, kind, statedSize, true);
        return;
    }
    finish(key, Outcome::WaitsForTap);
}

void WQMediaPreviewFetcher::tellProgress(const QString& key, qint64 received, qint64 expected) {
    // Progress is queued, so it can arrive after finish() has taken the list away.
    const auto running = m_running.constFind(key);
    if (running == m_running.constEnd()) {
        return;
    }
    // A copy: a waiter's progress may cancel or start fetches.
    const std::vector<Waiter> waiters = *running;
    for (const Waiter& waiter : waiters) {
        if (waiter.progress && m_live.contains(waiter.ticket) && (!waiter.hasContext || waiter.context)) {
            waiter.progress(received, expected);
        }
    }
}

void WQMediaPreviewFetcher::finish(const QString& key, Outcome outcome) {
    // take() empties the entry before the answers run, so a fetch made from a done callback does
    // not join the ended download.
    for (Waiter& waiter : m_running.take(key)) {
        answerSoon(std::move(waiter), outcome);
    }
}
