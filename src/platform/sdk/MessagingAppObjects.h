#pragma once

#include <QByteArray>
#include <QString>

// What the outside messaging app's SDK carries: share and authorisation requests, and the
// responses the app sends back through the open-URL path.
struct MessagingMediaObject {
    enum class Type { None, WebPage, Image, MiniProgram };
    Type type = Type::None;
    QString webpageUrl;      // web page; a mini-program's fallback page
    QByteArray imageData;    // image
    QString userName;        // mini-program account
    QString path;            // page inside the mini program
    QByteArray hdImageData;  // mini-program cover
    int miniProgramType = 0; // 0 release, 1 test, 2 preview
};

struct MessagingMediaMessage {
    QString title;
    QString description;
    QByteArray thumbData;
    MessagingMediaObject mediaObject;
};

struct SendMessageToAppReq {
    enum Scene { Session = 0, Timeline = 1 };
    bool bText = false;
    QString text;
    MessagingMediaMessage message;
    int scene = Session;
};

struct SendAuthReq {
    QString scope;
    QString state;
};

struct MessagingAppResp {
    enum class Type { SendMessage, Auth, Pay };
    static constexpr int kSuccess = 0;
    static constexpr int kUserCancel = -2;
    static constexpr int kAuthDeny = -4;
    Type type = Type::SendMessage;
    int errCode = 0;
    QString code;  // authorisation code
    QString state; // authorisation state, as sent
};
