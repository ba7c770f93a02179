/*
 * Sends requests through ReqClient and brings their replies back to the callers on the main
 * thread. reqWithInterface completes the parameters, registers the completion under a new id and
 * passes the request on. onResponce parses the reply and either finishes it at once or leaves it
 * in an inbox that finishWaitingReplies empties. finishReply then removes the task from the map
 * and chooses between the sign-out notification and the caller's completion. m_lock guards the
 * task map and m_inboxLock the inbox, and neither is held while a completion runs.
 */
#include "RVUdpNetwork.h"

#include "AppConfig.h"
#include "AppState.h"
#include "Dispatch.h"
#include "JsonText.h"
#include "Md5Hex.h"
#include "NotificationCenter.h"
#include "RVNetworkNotifications.h"
#include "RVUdpConfig.h"
#include "RVUdpNetworkCallbackDelegate.h"
#include "ReqClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

constexpr unsigned int kStatusSuccess = 0;
constexpr unsigned int kStatusFailure = 3;
constexpr unsigned int kSigningAppType = 2;

// Case-sensitive order by character code in which runs of digits compare as numbers.
bool numericLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype iEnd = i;
            qsizetype jEnd = j;
            while (iEnd < a.size() && a[iEnd].isDigit()) {
                ++iEnd;
            }
            while (jEnd < b.size() && b[jEnd].isDigit()) {
                ++jEnd;
            }
            QStringView left = QStringView(a).mid(i, iEnd - i);
            QStringView right = QStringView(b).mid(j, jEnd - j);
            // Leading zeros are dropped, so "007" and "7" count as equal and the comparison goes
            // on behind them. One digit is kept, so a run of zeros still compares as 0.
            while (left.size() > 1 && left.front() == QLatin1Char('0')) {
                left = left.mid(1);
            }
            while (right.size() > 1 && right.front() == QLatin1Char('0')) {
                right = right.mid(1);
            }
            // Without leading zeros the longer run is the larger number, so "a9" sorts before
            // "a10". Nothing is converted to an integer, so a run of digits of any length works.
            if (left.size() != right.size()) {
                return left.size() < right.size();
            }
            const int order = left.compare(right);
            if (order != 0) {
                return order < 0;
            }
            i = iEnd;
            j = jEnd;
            continue;
        }
        if (a[i] != b[j]) {
            return a[i].unicode() < b[j].unicode();
        }
        ++i;
        ++j;
    }
    // No difference was found up to the end of one text, so the one with less left over sorts
    // first and "a" comes before "ab".
    return (a.size() - i) < (b.size() - j);
}

QString valueText(const QVariant& value) {
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // 17 significant digits are enough to tell any two doubles apart: 0.1 gives
        // "0.10000000000000001", while 3.0 gives plain "3". The signature is built from this text,
        // so changing the format changes the token.
        return QString::number(value.toDouble(), 'g', 17);
    }
    return value.toString();
}

// The envelope's "code" as text, the way the server's number or string prints.
QString codeText(const QJsonObject& envelope) {
    if (!envelope.contains(QStringLiteral("code"))) {
        // Neither this text nor "<null>" equals "0", so a missing or null code makes the reply a
        // failure.
        return QStringLiteral("(null)");
    }
    const QJsonValue code = envelope.value(QStringLiteral("code"));
    switch (code.type()) {
    case QJsonValue::String:
        return code.toString();
    case QJsonValue::Double: {
        const QVariant number = code.toVariant();
        // A number held as an integer is printed digit by digit, so 10002 gives "10002", the form
        // that the comparisons with "0" and the other-device codes expect.
        return number.typeId() == QMetaType::Double ? QString::number(number.toDouble(), 'g', 17)
                                                    : QString::number(code.toInteger());
    }
    case QJsonValue::Bool:
        return code.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Null:
        return QStringLiteral("<null>");
    default:
        return QString::fromUtf8(code.isObject()
                                     ? QJsonDocument(code.toObject()).toJson(QJsonDocument::Compact)
                                     : QJsonDocument(code.toArray()).toJson(QJsonDocument::Compact));
    }
}

// Reads the number at the start of the text and ignores what follows: "12abc" gives 12, "abc"
// gives 0, and "3000000000" is clamped to 2147483647.
int leadingInteger(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?\\d+"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        return 0;
    }
    bool ok = false;
    const qlonglong value = match.captured().trimmed().toLongLong(&ok);
    // The digits do not fit 64 bits either, so the sign alone picks the limit to return.
    if (!ok) {
        return match.captured().contains(QLatin1Char('-')) ? std::numeric_limits<int>::min()
                                                           : std::numeric_limits<int>::max();
    }
    return int(
        std::clamp<qlonglong>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The parameters as QJsonDocument writes them indented, for the usual map of texts, without
// building a document for every request; empty when a value is not a text.
std::optional<QString> indentedTextOfStrings(const QVariantMap& paramer) {
    QString text = QStringLiteral("{\n");
    for (auto it = paramer.begin(); it != paramer.end(); ++it) {
        // A single value of another type gives up the whole attempt, and stringWithDictionary
        // falls back to QJsonDocument.
        if (it.value().typeId() != QMetaType::QString) {
            return std::nullopt;
        }
        text += QLatin1StringView("    ");
        JsonText::appendString(text, it.key());
        text += QLatin1StringView(": ");
        JsonText::appendString(text, it.value().toString());
        text += std::next(it) == paramer.end() ? QLatin1StringView("\n") : QLatin1StringView(",\n");
    }
    text += QLatin1StringView("}\n");
    return text;
}

} // namespace

RVUdpNetwork& RVUdpNetwork::shared() {
    static RVUdpNetwork* instance = [] {
        auto* network = new RVUdpNetwork();
        // Runs inside the static's initialiser, so no caller can get the instance before its
        // client and observer are set up.
        network->commonInit();
        return network;
    }();
    return *instance;
}

RVUdpNetwork::RVUdpNetwork() = default;

void RVUdpNetwork::commonInit() {
    m_reqClient = std::make_unique<ReqClient>();
    m_reqClient->setDelegate(this);
    // Ids count up from a random start below 100000000. They are therefore positive, and the -1
    // returned for an empty interface cannot be mistaken for one.
    m_reqGuid = int(QRandomGenerator::system()->generate() % 100000000u);
    m_observerContext = std::make_unique<QObject>();
    if (auto* app = QCoreApplication::instance()) {
        // shared() may first be called from another thread, so the context object is moved to the
        // application's thread.
        m_observerContext->moveToThread(app->thread());
    }
    NotificationCenter::defaultCenter().addObserver(
        AppState::DidBecomeActiveNotification, m_observerContext.get(),
        [this](const Notification&) { didApplicationDidBecomeActive(); });
}

int RVUdpNetwork::backReqGuid() {
    return ++m_reqGuid;
}

int RVUdpNetwork::reqWithInterface(const QString& interface, const QVariantMap& paramer,
                                   Completion completionHandler) {
    // Nothing is registered in this case, so the completion is never called and -1 is the caller's
    // only answer.
    if (interface.isEmpty()) {
        outPutLog(QStringLiteral("UDP_CommonReq_Interface = nil!!!"));
        return -1;
    }
    QVariantMap parameters = paramer;
    if (auto* delegate = m_callbackDelegate.load()) {
        if (auto common = delegate->udpNetworkPreParamer()) {
            // Inserting the common map replaces values under the same key, so the delegate's
            // parameters win over the caller's.
            parameters.insert(*common);
        }
    }
    if (RVUdpConfig::currentApp() == kSigningAppType) {
        // Signed from the caller's own parameters, without the delegate's common ones. The token
        // goes in last and replaces any other value under that key.
        parameters.insert(QStringLiteral("token"), secretKeyWithParamer(paramer));
    }
    const int reqId = backReqGuid();
    // Registered and handed over on the caller's thread: the library only queues the request,
    // so nothing here waits, requests leave in the order they were made, and a cancel right
    // after this call always finds the task.
    {
        std::lock_guard lock(m_lock);
        // The uid is kept with the task so that finishReply can tell whether the user who asked is
        // still the one signed in.
        m_mutableTaskDelegatesKeyedByGuid[reqId] =
            RVUdpNetworkTask{reqId, std::move(completionHandler), RVUdpConfig::currentUid()};
    }
    m_reqClient->requestWithId(reqId, interface, stringWithDictionary(parameters),
                               isReadOnlyInterface(interface));
    return reqId;
}

void RVUdpNetwork::reqCancel(int reqGuid) {
    m_reqClient->cancel(reqGuid);
    std::lock_guard lock(m_lock);
    // A reply already on its way finds no task after this, so the completion is never called.
    m_mutableTaskDelegatesKeyedByGuid.erase(reqGuid);
}

int RVUdpNetwork::pendingCount() const {
    std::lock_guard lock(m_lock);
    return int(m_mutableTaskDelegatesKeyedByGuid.size());
}

QString RVUdpNetwork::stringWithDictionary(const QVariantMap& paramer) {
    // No parameters give an empty text, not an empty JSON object.
    if (paramer.isEmpty()) {
        return {};
    }
    if (auto text = indentedTextOfStrings(paramer)) {
        return *std::move(text);
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(paramer)).toJson(QJsonDocument::Indented));
}

QString RVUdpNetwork::secretKeyWithParamer(const QVariantMap& paramer) {
    QStringList keys = paramer.keys();
    // The order is part of the signature. The keys b, a10 and a9 with the values 2, x and y are
    // joined as "a9ya10xb2", where a plain text sort would put a10 first.
    std::sort(keys.begin(), keys.end(), numericLess);
    QString joined;
    for (const QString& key : keys) {
        joined += key + valueText(paramer.value(key));
    }
    const QString salt = AppConfig::string(QStringLiteral("signSalt"), QStringLiteral("rovikmix"));
    return md5Hex((salt + joined + salt).toUtf8()).toUpper();
}

bool RVUdpNetwork::isOtherDeviceCode(const QString& codeText) {
    // Compared as text, so a code sent as the number 10002 and one sent as the string "10002" both
    // match.
    return codeText == QLatin1String("10002") || codeText == QLatin1String("100010") ||
           codeText == QLatin1String("110105") || codeText == QLatin1String("110111");
}

bool RVUdpNetwork::isReadOnlyInterface(const QString& interface) {
    // Names match exactly, case included, and an interface not listed here is passed to the client
    // as not read-only.
    static const QSet<QString> kReads = {
        QStringLiteral("tamrino.goods.list"),
        QStringLiteral("tamrino.goods.cate"),
        QStringLiteral("tamrino.goods.detail"),
        QStringLiteral("tamrino.job.list"),
        QStringLiteral("tamrino.job.detail"),
        QStringLiteral("tamrino.Member.user.getUserInfo"),
        QStringLiteral("tamrino.member.user.incomeExpend"),
        QStringLiteral("tamrino.member.user.memberSpread"),
        QStringLiteral("tamrino.member.user.orders"),
        QStringLiteral("customer.getCustomerSellerList"),
        QStringLiteral("customer.getSellerCustomerGroupList"),
        QStringLiteral("msg.member.msg.record"),
        QStringLiteral("public.getNewVersion"),
    };
    return kReads.contains(interface);
}

void RVUdpNetwork::didApplicationDidBecomeActive() {
    m_reqClient->keepAlive();
}

void RVUdpNetwork::didNetworkStatusChanged(const QVariant& ignored) {
    // The new status is not looked at, so losing the network leads to the same keepAlive call as
    // getting it back.
    Q_UNUSED(ignored);
    m_reqClient->keepAlive();
}

void RVUdpNetwork::onResponce(unsigned int reqId, unsigned int code, const QString& data) {
    const int id = int(reqId);
    {
        std::lock_guard lock(m_lock);
        // Spares the parsing for a request already cancelled. The task stays in the map, because
        // takeTask makes the final decision.
        if (!m_mutableTaskDelegatesKeyedByGuid.count(id)) {
            return;
        }
    }
    // Parsed on the calling thread, before any hop to the main thread. A transport failure is not
    // parsed, since finishReply answers it from the code alone.
    Envelope envelope = code == 0 ? udpParserData(data.toUtf8()) : Envelope{};
    if (dispatch::isMainThread()) {
        finishReply(id, code, envelope);
        return;
    }
    // One hop to the main thread per burst of replies rather than one per reply: a reply that
    // arrives while a drain is queued and not yet begun rides along with it. At launch the
    // replies wait for the first frame, which shows none of them.
    bool queueDrain = false;
    {
        std::lock_guard lock(m_inboxLock);
        m_inbox.push_back({id, code, std::move(envelope)});
        // The exchange returns the old flag, so only the first reply since the last drain began
        // queues another one.
        queueDrain = !std::exchange(m_inboxDrainQueued, true);
    }
    if (queueDrain) {
        dispatch::afterFirstFrame([this] { finishWaitingReplies(); });
    }
}

void RVUdpNetwork::finishWaitingReplies() {
    {
        std::lock_guard lock(m_inboxLock);
        // Cleared before the inbox is read. If it were cleared at the end, a reply added after the
        // last empty check would see a drain still queued and stay in the inbox until another
        // reply came.
        m_inboxDrainQueued = false;
    }
    // Taken one at a time: a completion that runs a nested event loop lets a later drain go
    // on with the rest, still oldest first.
    for (;;) {
        WaitingReply reply;
        {
            std::lock_guard lock(m_inboxLock);
            if (m_inbox.empty()) {
                return;
            }
            reply = std::move(m_inbox.front());
            m_inbox.pop_front();
        }
        // Runs with m_inboxLock released, so new replies can be added while a completion is busy.
        finishReply(reply.reqId, reply.transportCode, reply.envelope);
    }
}

std::optional<RVUdpNetworkTask> RVUdpNetwork::takeTask(int reqId) {
    // Finding and removing happen under one lock, so only one caller can get a given task.
    std::lock_guard lock(m_lock);
    auto it = m_mutableTaskDelegatesKeyedByGuid.find(reqId);
    if (it == m_mutableTaskDelegatesKeyedByGuid.end()) {
        return std::nullopt;
    }
    RVUdpNetworkTask task = std::move(it->second);
    m_mutableTaskDelegatesKeyedByGuid.erase(it);
    return task;
}

void RVUdpNetwork::finishReply(int reqId, unsigned int transportCode, const Envelope& envelope) {
    // Taken, not just looked up: a cancel or a second reply between the library thread and
    // here must not reach the caller.
    const auto task = takeTask(reqId);
    if (!task) {
        return;
    }
    if (transportCode != 0) {
        if (task->completionHandler) {
            // Every transport failure reaches the caller as status 3 with code -1; only the text
            // differs, with transport code 1 for a parameter error and any other for a timeout.
            task->completionHandler(kStatusFailure, -1,
                                    transportCode == 1 ? kParameterErrorText : kTimeoutText, {});
        }
        return;
    }
    // An unreadable reply carries no server code to report, so the delegate is skipped and only
    // the caller hears of it. For a readable failure the delegate is told before the caller.
    if (envelope.readable && envelope.status != kStatusSuccess) {
        if (auto* delegate = m_callbackDelegate.load()) {
            delegate->udpNetworkCommonReqErrorCallback(envelope.codeText);
        }
    }
    if (isOtherDeviceCode(envelope.codeText)) {
        // The caller is never answered; the forced logout that follows tears its screen down.
        outPutLog(QStringLiteral("UDP_CommonReq_接口请求异地登录"));
        if (task->uid == 0 || task->uid != RVUdpConfig::currentUid()) {
            // Asked for nobody, or for a user who has signed out since (a sync still running
            // when the user signed out): there is no session left here to force out.
            return;
        }
        NotificationCenter::defaultCenter().post(RVUserDidExistForReqErrorNotification, RVSignInExpiredText);
        return;
    }
    if (task->completionHandler) {
        task->completionHandler(envelope.status, envelope.code, envelope.msg, envelope.data);
    }
}

RVUdpNetwork::Envelope RVUdpNetwork::udpParserData(const QByteArray& data) {
    Envelope envelope;
    if (data.isEmpty()) {
        envelope.msg = kEmptyReplyText;
        return envelope;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Valid JSON that is not an object, such as a bare array, is answered with -2 just like text
    // that does not parse.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        envelope.code = -2;
        envelope.msg = kJsonErrorText;
        return envelope;
    }
    const QJsonObject object = document.object();
    envelope.readable = true;
    envelope.codeText = codeText(object);
    const QJsonValue msg = object.value(QStringLiteral("msg"));
    // A message of another type is turned into text, so the number 5 becomes "5"; a missing or
    // null one stays empty.
    envelope.msg = msg.isString()
                       ? msg.toString()
                       : (msg.isUndefined() || msg.isNull() ? QString() : msg.toVariant().toString());
    envelope.data = object.contains(QStringLiteral("data")) ? object.value(QStringLiteral("data")).toVariant()
                                                            : QVariant();
    // The number 0 and the string "0" both arrive here as "0", the only text that counts as
    // success.
    if (envelope.codeText == QLatin1String("0")) {
        envelope.status = kStatusSuccess;
        envelope.code = 0;
        return envelope;
    }
    envelope.status = kStatusFailure;
    // A code such as "E12" gives 0 here while the status is 3, so callers have to tell failure by
    // the status and not by this number.
    envelope.code = leadingInteger(envelope.codeText);
    return envelope;
}

void RVUdpNetwork::outPutLog(const QString& line) const {
    if (auto* delegate = m_callbackDelegate.load()) {
        QString trimmed = line;
        // Only line breaks at the two ends are removed; those inside the line, and other white
        // space, stay. Without a delegate the line is dropped.
        while (!trimmed.isEmpty() &&
               (trimmed.front() == QLatin1Char('\n') || trimmed.front() == QLatin1Char('\r'))) {
            trimmed.remove(0, 1);
        }
        while (!trimmed.isEmpty() &&
               (trimmed.back() == QLatin1Char('\n') || trimmed.back() == QLatin1Char('\r'))) {
            trimmed.chop(1);
        }
        delegate->udpNetworkOutputLog(trimmed);
    }
}
