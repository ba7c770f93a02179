/*
 * Turns the web engine's sandbox off through Qt's environment variable, for root only, returning
 * false when the environment already did so.
 */
#include "WebEngineSandbox.h"

#include <QByteArray>
#include <QtGlobal>

namespace web_engine_sandbox {

bool prepare(bool runningAsRoot) {
    if (!runningAsRoot || qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox") ||
        qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        return false;
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}

} // namespace web_engine_sandbox
