/*
 * Accepts only valid http or https URLs with a host; QUrl lowercases schemes, so HTTP passes too.
 */
#include "ServerPictureUrl.h"

namespace server_picture_url {

bool isAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace server_picture_url
