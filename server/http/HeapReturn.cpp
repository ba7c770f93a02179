#include "HeapReturn.h"

#include "Clock.h"
#include "MemoryRelease.h"

#include <QPointer>

void HeapReturn::peerGone(quint64 bytes) {
    m_goneBytes += bytes;
    if (m_due || m_goneBytes < kTrimAfterBytes) {
        return;
    }
    m_due = true;
    QPointer<HeapReturn> guard(this);
    // The clock runs its tasks on the main thread; the server may live on another one.
    Clock::schedule(
        kSettleSeconds,
        [guard] {
            if (guard) {
                QMetaObject::invokeMethod(guard.data(), [guard] {
                    if (guard) {
                        guard->giveBack();
                    }
                });
            }
        },
        this);
}

void HeapReturn::giveBack() {
    m_due = false;
    m_goneBytes = 0;
    memory_release::returnFreedMemory();
}
