/*
 * Appends requests per kind in arrival order and hands out scripted codes from a separate queue
 * per kind, so recording a request uses up no code.
 */
#include "ShareRecorder.h"

void ShareRecorder::record(Kind kind, const QJsonObject& request) {
    m_entries[kind].append(request);
}

QJsonArray ShareRecorder::entries(Kind kind) const {
    const auto found = m_entries.find(kind);
    return found == m_entries.end() ? QJsonArray() : found->second;
}

void ShareRecorder::scriptOutcome(Kind kind, int errCode, int times) {
    for (int i = 0; i < times; ++i) {
        m_outcomes[kind].push_back(errCode);
    }
}

int ShareRecorder::takeOutcome(Kind kind) {
    // A kind never scripted gets an empty queue here, hence the test before front().
    auto& queue = m_outcomes[kind];
    if (queue.empty()) {
        return 0;
    }
    const int code = queue.front();
    queue.pop_front();
    return code;
}
