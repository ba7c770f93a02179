/*
 * Passes a request to the installed transport, or else to RVUdpNetwork, whose QVariant reply
 * becomes a QJsonValue before the completion gets it.
 */
#include "RVMessageCenterRequester.h"

#include "RVUdpNetwork.h"

#include <QJsonValue>

#include <mutex>

namespace {

std::mutex g_transportLock; // guards g_transport
RVMessageCenterRequester::Transport g_transport;

} // namespace

void RVMessageCenterRequester::send(const QString& interface, const QVariantMap& paramer,
                                    Completion completion) {
    // Copied under the lock but called after its release: the mutex is not recursive, so a
    // transport that calls send or setTransport itself would deadlock.
    Transport transport;
    {
        std::lock_guard lock(g_transportLock);
        transport = g_transport;
    }
    if (transport) {
        transport(interface, paramer, std::move(completion));
        return;
    }
    RVUdpNetwork::shared().reqWithInterface(
        interface, paramer,
        [completion = std::move(completion)](unsigned int status, int code, const QString& msg,
                                             const QVariant& data) {
            // An empty completion drops the reply; calling it would throw std::bad_function_call.
            if (completion) {
                completion(int(status), code, msg, QJsonValue::fromVariant(data));
            }
        });
}

void RVMessageCenterRequester::setTransport(Transport transport) {
    std::lock_guard lock(g_transportLock);
    g_transport = std::move(transport);
}
