#include "FuzzEntry.h"

#include "ServerPictureUrl.h"

#include <QString>
#include <QUrl>

// The rule for pictures named by outside data: whatever the text, an address it lets through is
// an http(s) address with a host, never a local file or another scheme.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QUrl& url : {QUrl(text), QUrl(text, QUrl::StrictMode), QUrl::fromUserInput(text)}) {
        if (!server_picture_url::isAllowed(url)) {
            continue;
        }
        FUZZ_CHECK(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
        FUZZ_CHECK(!url.isLocalFile());
        FUZZ_CHECK(!url.host().isEmpty());
        // What the network is asked for is the same address.
        FUZZ_CHECK(server_picture_url::isAllowed(QUrl(url.toString(QUrl::FullyEncoded))));
    }
    return 0;
}
