#pragma once

#include <QUrl>

// The one rule for pictures that outside data names (avatars, notice icons and cards, banners,
// goods, share cards, bubbles): only http(s) addresses with a host, so a stored row can never
// make the client read a local file or device.
namespace server_picture_url {

[[nodiscard]] bool isAllowed(const QUrl& url);

} // namespace server_picture_url
