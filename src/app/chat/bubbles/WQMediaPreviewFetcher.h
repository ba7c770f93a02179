#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

// Brings the picture a media bubble shows (a video's poster, a picture's reduced copy) into the
// image cache, keyed by its URL under the home, so the bubble reads it from there and a chat
// opened again fetches nothing. A message may name any address: without a tap only the platform
// server's own are fetched, and one elsewhere waits for the tap that opens it (else the opening
// of a chat would tell that address so). Each is read as a download is, within a bound fit for
// a preview and a little past the size its message states, and stopped when it stalls; one
// stopped so is not asked again until a tap. Requests for one URL share one download. Main thread.
class WQMediaPreviewFetcher {
public:
    enum class Kind { Poster, Thumbnail };
    enum class Outcome {
        Kept,        // the file is in the cache, at cachePath(url)
        WaitsForTap, // nothing was asked of the address
        Failed,      // asked and not brought (or stopped before), nothing kept
    };
    using Ticket = quint64;
    using Done = std::function<void(Outcome outcome)>;

    // A poster is one frame at the size of its bubble (the server's are some kilobytes); a
    // reduced copy is 960 points at most, a GIF's a small animation, and a GIF under a megabyte
    // is shown whole.
    static constexpr qint64 kMaxPosterBytes = 512 * 1024;
    static constexpr qint64 kMaxThumbnailBytes = 2 * 1024 * 1024;

    static WQMediaPreviewFetcher& shared();

    // Done runs on a later turn of the main loop, unless the ticket is cancelled or the context
    // is gone first. statedSize: the size the message states of its file (0: none).
    Ticket fetch(const QUrl& url, Kind kind, qint64 statedSize, bool tapped, const QObject* context,
                 Done done);
    // Drops the answer; the download goes on, so what it brings is kept for the next opening.
    void cancel(Ticket ticket);
    [[nodiscard]] static QString cachePath(const QUrl& url);
    // Whether the file is in the cache: a bubble shows it at once, without asking fetch().
    [[nodiscard]] static bool isKept(const QUrl& url);
    [[nodiscard]] static qint64 maxBytes(Kind kind);

private:
    WQMediaPreviewFetcher() = default;
    struct Waiter {
        Ticket ticket = 0;
        QPointer<const QObject> context;
        bool hasContext = false;
        Done done;
    };
    void answerSoon(Waiter waiter, Outcome outcome);
    void download(const QUrl& url, Kind kind, qint64 statedSize);
    void finish(const QString& key, Outcome outcome);

    QHash<QString, std::vector<Waiter>> m_running; // by URL
    QSet<Ticket> m_live;
    QSet<QString> m_stopped; // URLs whose answer the download layer stopped
    Ticket m_nextTicket = 1;
};
