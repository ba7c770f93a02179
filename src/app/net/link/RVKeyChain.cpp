/*
 * Keeps one random id per bundle identifier in the secure store, so changing that setting leads to
 * a different id.
 */
#include "RVKeyChain.h"

#include "AppConfig.h"
#include "SecureStore.h"

#include <QUuid>

QString RVKeyChain::gen_uuid() {
    const QString service =
        AppConfig::string(QStringLiteral("bundleIdentifier"), QStringLiteral("com.rovik.tamrino"));
    const QString key = service + QStringLiteral("/user");
    QString stored = SecureStore::value(key);
    if (stored.isEmpty()) {
        stored = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        SecureStore::setValue(key, stored);
    }
    // Stored in upper case but handed out in lower case, whichever case the entry has.
    return stored.toLower();
}
