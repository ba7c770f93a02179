#pragma once

#include "ArriveReports.h"
#include "CommandRegistry.h"
#include "DataStore.h"
#include "FaultInjector.h"
#include "LoginState.h"
#include "RequestLog.h"
#include "SessionStore.h"
#include "ShareRecorder.h"
#include "SignupCodes.h"
#include "UploadAllowance.h"

#include <QString>
#include <QUrl>

class LinkHub;

// The state every part of the server shares. Lives on the server's thread; nothing locks.
struct ServerContext {
    DataStore store;
    ArriveReports arrives; // how far each user's conversations have arrived
    SessionStore sessions;
    CommandRegistry commands;
    FaultInjector faults;
    RequestLog requests;
    LoginState login;        // verification codes and one-tap tokens
    SignupCodes signupCodes; // the job sign-up's codes for another phone
    ShareRecorder shares;    // what the messaging app was handed
    UploadAllowance uploads; // each user's upload quota and rate
    LinkHub* link = nullptr;
    QUrl baseUrl;
    QString filesDir;                  // uploaded files
    qint64 downloadBytesPerSecond = 0; // 0: no throttle
};
