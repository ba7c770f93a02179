#pragma once

// Tells the person once that received messages could not be stored, not once per message: the
// first report after messages were last stored posts RVMessageCenterMessagesNotStoredNoti on the
// main thread, later ones stay quiet until reset(). Any thread.
class RVUnstoredMessagesNotice {
public:
    static void report();
    // Messages are stored again (a sync reached its end): the next failure is told again.
    static void reset();
};
