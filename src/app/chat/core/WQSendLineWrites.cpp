#include "WQSendLineWrites.h"

#include "RVDatabaseManager.h"

#include <algorithm>

void WQSendLineWrites::add(Write write, AfterCommit afterCommit) {
    m_pending.push_back({std::move(write), std::move(afterCommit)});
}

std::vector<WQSendLineWrites::Pending> WQSendLineWrites::takeAndStore() {
    // Taken first: a follow-up may add writes of its own (a delegate that sends again).
    std::vector<Pending> taken;
    taken.swap(m_pending);
    const bool anyWrite =
        std::any_of(taken.begin(), taken.end(), [](const Pending& p) { return bool(p.write); });
    if (anyWrite) {
        // Each write stands on its own, as when every one was its own commit: a missing
        // conversation row keeps nothing from the message's.
        RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>&) {
            for (const Pending& pending : taken) {
                if (pending.write) {
                    pending.write();
                }
            }
            return true;
        });
    }
    return taken;
}

void WQSendLineWrites::commit() {
    for (const Pending& pending : takeAndStore()) {
        if (pending.afterCommit) {
            pending.afterCommit();
        }
    }
}

void WQSendLineWrites::commitQuietly() {
    (void)takeAndStore();
}
