/*
 * Switches on the web engine's Linux accessibility through the environment, leaving a value that
 * is already set, even "0", as it is.
 */
#include "WebEngineAccessibility.h"

#include <QtGlobal>

namespace web_engine_accessibility {

void prepare() {
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY")) {
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    }
}

} // namespace web_engine_accessibility
