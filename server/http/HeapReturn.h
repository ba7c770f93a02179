#pragma once

#include <QObject>

// The C library keeps the memory of freed buffers for the next ones, so once peers that moved
// megabytes through the server have gone (a flood of large frames, say) the process would keep its
// peak size for good. When peers that moved kTrimAfterBytes between them have gone, what the heap
// holds free goes back to the system kSettleSeconds later (the rest of a burst of leaving peers
// goes in the meantime), at most once in that time.
class HeapReturn : public QObject {
    Q_OBJECT
public:
    static constexpr quint64 kTrimAfterBytes = 16 * 1024 * 1024;
    static constexpr double kSettleSeconds = 1.0;

    using QObject::QObject;

    // A peer has gone after `bytes` went through the server for it, both ways.
    void peerGone(quint64 bytes);

private:
    void giveBack();

    quint64 m_goneBytes = 0; // moved by the peers gone since the last return
    bool m_due = false;
};
