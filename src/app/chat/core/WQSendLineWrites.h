#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// The send line's store writes held back while its request is in flight, so that a burst of
// messages commits its "sending" marks and outcomes together instead of once per answer. Every
// message is in the store before the line takes it up; what waits here is only how far it got.
// What must follow a write (a callback that says the store holds it) runs after its commit, in
// the order the writes were added. Main thread only.
class WQSendLineWrites {
public:
    using Write = std::function<void()>;
    using AfterCommit = std::function<void()>;

    // A null write only waits for the writes before it to be stored.
    void add(Write write, AfterCommit afterCommit = {});
    [[nodiscard]] bool empty() const { return m_pending.empty(); }
    [[nodiscard]] size_t size() const { return m_pending.size(); }

    // Runs every held write in one transaction of the user's store, then their follow-ups.
    void commit();
    // Commits the held writes and forgets their follow-ups (nobody is left to tell).
    void commitQuietly();

private:
    struct Pending {
        Write write;
        AfterCommit afterCommit;
    };
    [[nodiscard]] std::vector<Pending> takeAndStore();

    std::vector<Pending> m_pending;
};
