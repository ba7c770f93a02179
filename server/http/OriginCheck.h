#pragma once

#include "HttpRequest.h"

// Whether a web page of another site sent the request: browsers name the page's origin in
// Origin, and this server's own is http://127.0.0.1:PORT, http://localhost:PORT or
// http://[::1]:PORT. A request without Origin came from a program, not from a page.
[[nodiscard]] bool isForeignOrigin(const HttpRequest& request, quint16 ownPort);
