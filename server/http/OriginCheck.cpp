#include "OriginCheck.h"

bool isForeignOrigin(const HttpRequest& request, quint16 ownPort) {
    if (!request.hasHeader("origin")) {
        return false;
    }
    const QByteArray origin = request.value("origin");
    for (const char* host : {"127.0.0.1", "localhost", "[::1]"}) {
        if (origin.compare("http://" + QByteArray(host) + ':' + QByteArray::number(ownPort),
                           Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    return true;
}
