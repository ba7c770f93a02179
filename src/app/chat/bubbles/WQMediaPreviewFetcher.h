#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

// Brings a picture a message names (a video's poster, a picture's reduced copy for its bubble;
// the reduced copy or the full size for the media browser) into the image cache, keyed by its
// URL under the home, so it is read from there and a chat opened again fetches nothing. A
// message may name any address: only web addresses are fetched, and without a tap only the
// platform server's own, every redirect included; one elsewhere waits for the tap that opens it
// (else the opening of a chat or of its neighbour in the browser would tell that address so).
// Each is read as a download is, within a bound fit for its kind and a little past the size its
// message states, and stopped when it stalls; one stopped so is not asked again until a tap.
// Requests for one URL share one download. Main thread.
class WQMediaPreviewFetcher {
public:
    enum class Kind { Poster, Thumbnail, Original };
    enum class Outcome {
        Kept,        // the file is in the cache, at cachePath(url)
        WaitsForTap, // nothing was asked of the address, or its redirect led elsewhere
        Failed,      // asked and not brought (or stopped before), nothing kept
    };
    using Ticket = quint64;
    using Done = std::function<void(Outcome outcome)>;
    // Bytes come and expected (0 while unknown), on the main thread while the download runs.
    using Progress = std::function<void(qint64 received, qint64 expected)>;

    // A poster is one frame at the size of its bubble (the server's are some kilobytes); a
    // reduced copy is 960 points at most, a GIF's a small animation, and a GIF under a megabyte
    // is shown whole. The full size is held to what the image loader takes of a whole picture.
    static constexpr qint64 kMaxPosterBytes = 512 * 1024;
    static constexpr qint64 kMaxThumbnailBytes = 2 * 1024 * 1024;

    static WQMediaPreviewFetcher& shared();

    // Whether what a message names at that address may be asked for: a web address, and
    // without a tap the platform server's only. The one rule for every download of a medium a
    // message names, this fetcher's and the media browser's videos alike.
    [[nodiscard]] static bool mayFetch(const QUrl& url, bool tapped);

    // Done runs on a later turn of the main loop, unless the ticket is cancelled or the context
    // is gone first. statedSize: the size the message states of its file (0: none).
    Ticket fetch(const QUrl& url, Kind kind, qint64 statedSize, bool tapped, const QObject* context,
                 Done done, Progress progress = {});
    // Drops the answer; the download goes on, so what it brings is kept for the next opening.
    void cancel(Ticket ticket);
    // What the person is told of a picture whose download was stopped for what its answer did
    // (past its bound, stalled, redirected where it cannot follow); empty for any other.
    [[nodiscard]] QString stopReason(const QUrl& url, qint64 statedSize) const;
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
        bool tapped = false;
        Done done;
        Progress progress;
    };
    void answerSoon(Waiter waiter, Outcome outcome);
    void download(const QUrl& url, Kind kind, qint64 statedSize, bool tapped);
    // A download without a tap whose redirect led elsewhere: asked again, anywhere, for a tap
    // that joined it meanwhile; else it waits for one.
    void redirectedAway(const QUrl& url, Kind kind, qint64 statedSize);
    void tellProgress(const QString& key, qint64 received, qint64 expected);
    void finish(const QString& key, Outcome outcome);

    QHash<QString, std::vector<Waiter>> m_running; // by URL
    QSet<Ticket> m_live;
    QHash<QString, int> m_stopped; // URLs whose answer the download layer stopped, with its code
    Ticket m_nextTicket = 1;
};
