#include "UploadAllowance.h"

#include "ServerText.h"

#include <algorithm>

namespace {

constexpr double kMinute = 60;

} // namespace

UploadAllowance::Verdict UploadAllowance::begin(qint64 uid, qint64 bytes, double now) {
    Account& account = m_accounts[uid];
    if (bytes > m_limits.storedBytes - account.usedBytes) {
        return Verdict::OverQuota;
    }
    if (account.uploads.countAfter(now - kMinute) >= m_limits.uploadsPerMinute) {
        return Verdict::TooOften;
    }
    account.uploads.add(now);
    account.usedBytes += bytes;
    return Verdict::Granted;
}

void UploadAllowance::end(qint64 uid, qint64 held, qint64 kept) {
    m_accounts[uid].usedBytes -= held - std::min(kept, held);
}

QString UploadAllowance::refusalText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Granted:
        break;
    case Verdict::OverQuota:
        return str("存储空间已满，无法上传");
    case Verdict::TooOften:
        return str("上传太频繁，请稍后再试");
    }
    return {};
}

qint64 UploadAllowance::usedBytes(qint64 uid) const {
    const auto found = m_accounts.find(uid);
    return found == m_accounts.end() ? 0 : found->second.usedBytes;
}

QString UploadAllowance::keptFile(qint64 uid, const QByteArray& key) const {
    const auto found = m_accounts.find(uid);
    if (found == m_accounts.end()) {
        return {};
    }
    const auto& kept = found->second.kept;
    const auto match =
        std::find_if(kept.rbegin(), kept.rend(), [&key](const auto& entry) { return entry.first == key; });
    return match == kept.rend() ? QString() : match->second;
}

void UploadAllowance::rememberKept(qint64 uid, const QByteArray& key, const QString& storedName) {
    auto& kept = m_accounts[uid].kept;
    std::erase_if(kept, [&key](const auto& entry) { return entry.first == key; });
    if (kept.size() >= kRememberedFiles) {
        kept.erase(kept.begin());
    }
    kept.emplace_back(key, storedName);
}
