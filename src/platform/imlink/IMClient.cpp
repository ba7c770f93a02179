/*
 * Forwards each call to the shared LinkConnection; the client itself holds no state, so the
 * delegate and the login record are handed to the link.
 */
#include "IMClient.h"

#include "LinkConnection.h"

IMClient::IMClient() = default;

IMClient::~IMClient() {
    // The delegate was handed to the shared link, so destroying the client has to clear it there.
    LinkConnection::shared().setImDelegate(nullptr);
}

void IMClient::setDelegate(IMClientDelegate* delegate) {
    LinkConnection::shared().setImDelegate(delegate);
}

void IMClient::setLogSink(std::function<void(const QString&)> sink) {
    LinkConnection::setLogSink(std::move(sink));
}

void IMClient::login(const QString& record) {
    LinkConnection::shared().login(record);
}

void IMClient::logout() {
    LinkConnection::shared().logout();
}

void IMClient::enterBackground() {
    LinkConnection::shared().sendRunState(true);
}

void IMClient::enterForeground() {
    LinkConnection::shared().sendRunState(false);
}

void IMClient::networkChange() {
    LinkConnection::shared().networkChange();
}
