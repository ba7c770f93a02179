/*
 * Signs users in, either by a code requested for a phone number or by a token that stands for one.
 * Codes and tokens are kept and judged by the shared LoginState, while the store maps the phone to
 * a uid. Both ways end in signIn, which opens the session, and neither creates an account for an
 * unknown number.
 */
#include "Domains.h"

#include "AccountJson.h"
#include "Clock.h"
#include "CommandRegistry.h"
#include "ServerContext.h"
#include "ServerText.h"

namespace {

bool isMobileNumber(const QString& phone) {
    if (phone.size() != 11 || !phone.startsWith(QLatin1Char('1'))) {
        return false;
    }
    for (const QChar c : phone) {
        // Compared with the ASCII digits because QChar::isDigit() also accepts digits of other
        // scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// Each sign-in issues a session and returns it along with the account data.
Envelope signIn(ServerContext& context, qint64 uid) {
    return Envelope::ok(accountJson(context, uid, context.sessions.issue(uid)), str("登录成功"));
}

Envelope getVerificationCode(const CommandRequest& request) {
    const QString phone = request.params.value(str("phone")).toString();
    if (!isMobileNumber(phone)) {
        return Envelope::error(1, str("请输入正确的手机号"));
    }
    const qint64 uid = request.context.store.uidForPhone(phone);
    LoginState& login = request.context.login;
    // The device is named only when this user has signed in on it before; an unknown number or a
    // new device gives an empty string.
    const QString ownDevice =
        uid > 0 && login.signedInBefore(uid, request.device) ? request.device : QString();
    // An unregistered number is not refused here; issueCode is told through uid > 0 and decides.
    const auto issued = login.issueCode(phone, Clock::nowSeconds(), uid > 0,
                                        {request.connection, request.address}, ownDevice);
    if (issued.code.isEmpty()) {
        return Envelope::error(1, issued.error);
    }
    // The demo server has no SMS gateway: the code comes back so the client can show it.
    return Envelope::ok(QJsonObject{{str("code"), issued.code.toInt()}}, str("验证码已发送"));
}

Envelope mobileLogin(const CommandRequest& request) {
    const QString phone = request.params.value(str("phone")).toString();
    const QString code = request.params.value(str("verification_code")).toString();
    const LoginState::Caller caller{request.connection, request.address};
    const qint64 uid = request.context.store.uidForPhone(phone);
    // The code is judged before registration is reported, so "not registered" answers only a
    // caller whose code was right.
    switch (request.context.login.checkCode(phone, code, Clock::nowSeconds(), caller, uid > 0)) {
    case LoginState::Check::Missing:
        return Envelope::error(1, str("验证码已失效，请重新获取"));
    case LoginState::Check::Wrong:
        return Envelope::error(1, str("验证码错误"));
    case LoginState::Check::TooOften:
        return Envelope::error(1, LoginState::tooManyWrongText());
    case LoginState::Check::Ok:
        break;
    }
    if (uid <= 0) {
        return Envelope::error(1, str("该手机号尚未注册"));
    }
    return signIn(request.context, uid);
}

Envelope oneTapLogin(const CommandRequest& request) {
    const QString token = request.params.value(str("loginToken")).toString();
    // The phone comes from the redeemed token, not from the request, so no code is asked for.
    const auto phone = request.context.login.redeemToken(token, Clock::nowSeconds());
    if (!phone) {
        return Envelope::error(1, str("一键登录凭证无效"));
    }
    const qint64 uid = request.context.store.uidForPhone(*phone);
    if (uid <= 0) {
        return Envelope::error(1, str("该手机号尚未注册"));
    }
    return signIn(request.context, uid);
}

} // namespace

// Sign-in by SMS or voice code and by carrier token; answered without a signed-in user.
void registerLoginCommands(CommandRegistry& commands) {
    commands.add(str("tamrino.login.getVerificationCode"), getVerificationCode, false);
    commands.add(str("tamrino.login.mobileLogin"), mobileLogin, false);
    commands.add(str("tamrino.login.jiguangLogin"), oneTapLogin, false);
}
