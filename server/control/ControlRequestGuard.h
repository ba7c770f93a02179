#pragma once

#include "HttpRequest.h"

#include <QString>

#include <optional>

// The control API issues sessions, pushes and kicks: only a program on this machine may call
// it, never a web page that a browser here shows. A request is refused when its Host is not a
// loopback name or address (DNS rebinding), when it carries an Origin other than the server's
// own, or when a POST body is not JSON (a form post needs no preflight). Returns why, or nullopt.
std::optional<QString> controlRequestRefusal(const HttpRequest& request, quint16 ownPort);
