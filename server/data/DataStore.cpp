#include "DataStore.h"

#include "Clock.h"
#include "JsonValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

bool DataStore::loadSeed(const QString& seed, QString* error) {
    if (seed == QLatin1String("empty")) {
        return true;
    }
    const QDir dir(QStringLiteral(":/fixtures/%1").arg(seed));
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        if (error) {
            *error = QStringLiteral("no fixtures for seed \"%1\"").arg(seed);
        }
        return false;
    }
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        QJsonParseError parseError{};
        const QJsonDocument document = file.open(QIODevice::ReadOnly)
                                           ? QJsonDocument::fromJson(file.readAll(), &parseError)
                                           : QJsonDocument();
        if (!document.isArray()) {
            if (error) {
                *error = QStringLiteral("fixture %1 is not a JSON array").arg(name);
            }
            return false;
        }
        m_tables[QFileInfo(name).completeBaseName()] = document.array();
    }
    return true;
}

QJsonArray DataStore::table(const QString& name) const {
    auto it = m_tables.find(name);
    return it == m_tables.end() ? QJsonArray() : it->second;
}

void DataStore::setTable(const QString& name, const QJsonArray& rows) {
    m_tables[name] = rows;
}

QStringList DataStore::tableNames() const {
    QStringList names;
    for (const auto& [name, rows] : m_tables) {
        names << name;
    }
    return names;
}

QJsonObject DataStore::user(qint64 uid) const {
    for (const auto& row : table(QStringLiteral("users"))) {
        if (row.toObject().value(QStringLiteral("uid")).toInteger() == uid) {
            return row.toObject();
        }
    }
    return {};
}

qint64 DataStore::uidForPhone(const QString& phone) const {
    for (const auto& row : table(QStringLiteral("users"))) {
        if (row.toObject().value(QStringLiteral("phone")).toString() == phone) {
            return row.toObject().value(QStringLiteral("uid")).toInteger();
        }
    }
    return 0;
}

QJsonObject DataStore::addPush(qint64 uid, QJsonObject push) {
    if (!push.contains(QStringLiteral("msgid"))) {
        push.insert(QStringLiteral("msgid"), QString::number(++m_nextMsgId));
    }
    if (!push.contains(QStringLiteral("version"))) {
        push.insert(QStringLiteral("version"), ++m_versions[uid]);
    }
    if (!push.contains(QStringLiteral("time"))) {
        push.insert(QStringLiteral("time"), Clock::nowMs() / 1000);
    }
    QJsonArray& stored = m_pushes[uid];
    const QString promsgid = push.value(QStringLiteral("promsgid")).toString();
    if (!promsgid.isEmpty() && integer(push.value(QStringLiteral("guid"))) == uid) {
        auto& index = m_sentPushIndex[uid];
        if (!index.contains(promsgid)) {
            index.insert(promsgid, stored.size()); // the first copy answers retries
        }
    }
    stored.append(push);
    return push;
}

std::optional<QJsonObject> DataStore::sentPush(qint64 uid, const QString& promsgid) const {
    const auto index = m_sentPushIndex.find(uid);
    const auto pushes = m_pushes.find(uid);
    if (index == m_sentPushIndex.end() || pushes == m_pushes.end()) {
        return std::nullopt;
    }
    const auto position = index->second.constFind(promsgid);
    if (position == index->second.constEnd() || *position >= pushes->second.size()) {
        return std::nullopt;
    }
    // Edits (updatePushes) never change a push's promsgid or sender; checked all the same.
    QJsonObject push = pushes->second.at(*position).toObject();
    if (push.value(QStringLiteral("promsgid")).toString() != promsgid ||
        integer(push.value(QStringLiteral("guid"))) != uid) {
        return std::nullopt;
    }
    return push;
}

QJsonArray DataStore::pushes(qint64 uid) const {
    auto it = m_pushes.find(uid);
    return it == m_pushes.end() ? QJsonArray() : it->second;
}

qint64 DataStore::lastVersion(qint64 uid) const {
    auto it = m_versions.find(uid);
    return it == m_versions.end() ? 0 : it->second;
}

qint64 DataStore::nextVersion(qint64 uid) {
    return ++m_versions[uid];
}

int DataStore::updatePushes(qint64 uid, const std::function<bool(qint64 owner, QJsonObject& push)>& change) {
    int changed = 0;
    for (auto& [owner, pushes] : m_pushes) {
        if (uid != 0 && owner != uid) {
            continue;
        }
        for (qsizetype i = 0; i < pushes.size(); ++i) {
            QJsonObject push = pushes.at(i).toObject();
            if (change(owner, push)) {
                pushes.replace(i, push);
                ++changed;
            }
        }
    }
    return changed;
}
