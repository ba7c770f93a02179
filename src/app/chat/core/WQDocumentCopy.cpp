#include "WQDocumentCopy.h"

#include "BoundedFileRead.h"
#include "Dispatch.h"
#include "Log.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough that a fast disk is not slowed by the reads' bound, small enough that the
// bubble's bar moves on a slow mount.
constexpr qint64 kPieceBytes = 1 << 20;

} // namespace

WQDocumentCopy::Outcome WQDocumentCopy::run(const QString& source, const QString& target,
                                            const std::shared_ptr<std::atomic<bool>>& stop,
                                            const Progress& progress) {
    if (source.isEmpty() || target.isEmpty()) {
        return Outcome::Failed;
    }
    if (QFileInfo(target).isFile()) {
        return Outcome::AlreadyThere;
    }
    const BoundedFileRead::StatusResult found = BoundedFileRead::status(source, true);
    if (!found.ok() || (found.status.mode & S_IFMT) != S_IFREG || found.status.size > kMaxBytes) {
        logWarning(QStringLiteral("document copy: the picked file is gone or does not answer"));
        return Outcome::Failed;
    }
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
        return Outcome::Linked;
    }
    // Another file system: a stream of pieces, each one bounded. The open file is shared with the
    // read that may be left behind on a mount that stopped answering.
    auto input = std::make_shared<QFile>(source);
    const auto opened = BoundedFileRead::within<bool>(source, BoundedFileRead::kStallSeconds,
                                                      [input] { return input->open(QIODevice::ReadOnly); });
    if (!opened || !*opened) {
        return Outcome::Failed;
    }
    const QString part = partPath(target);
    QFile output(part);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return Outcome::Failed;
    }
    const qint64 size = found.status.size;
    qint64 copied = 0;
    const auto giveUp = [&](Outcome outcome) {
        output.close();
        QFile::remove(part);
        return outcome;
    };
    while (copied < size) {
        if (stop && *stop) {
            return giveUp(Outcome::Cancelled);
        }
        const qint64 want = std::min(kPieceBytes, size - copied);
        const auto piece = BoundedFileRead::within<QByteArray>(source, BoundedFileRead::kStallSeconds,
                                                               [input, want] { return input->read(want); });
        if (stop && *stop) {
            return giveUp(Outcome::Cancelled);
        }
        // A file that shrank, an error, or a mount that stopped answering: no whole copy.
        if (!piece || piece->isEmpty() || output.write(*piece) != piece->size()) {
            logWarning(QStringLiteral("document copy: stopped after %1 of %2 bytes").arg(copied).arg(size));
            return giveUp(Outcome::Failed);
        }
        copied += piece->size();
        if (progress) {
            progress(double(copied) / double(size));
        }
    }
    if (!output.flush()) {
        return giveUp(Outcome::Failed);
    }
    output.close();
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return Outcome::Failed;
    }
    return Outcome::Copied;
}

void WQDocumentCopy::discard(const QString& target) {
    if (target.isEmpty()) {
        return;
    }
    dispatch::globalAsync([target] {
        QFile::remove(target);
        QFile::remove(partPath(target));
    });
}
