#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <deque>
#include <map>

// The outside messaging app's side of sharing and sign-in authorisation: every request the
// client's SDK hands over is kept, and each is answered with the next scripted error code
// of its kind (0, success, when none is scripted).
class ShareRecorder {
public:
    enum class Kind { Share, Auth };
    void record(Kind kind, const QJsonObject& request);
    [[nodiscard]] QJsonArray entries(Kind kind) const;
    // Queues errCode for the next `times` requests of the kind.
    void scriptOutcome(Kind kind, int errCode, int times);
    int takeOutcome(Kind kind);

private:
    std::map<Kind, QJsonArray> m_entries;
    std::map<Kind, std::deque<int>> m_outcomes;
};
