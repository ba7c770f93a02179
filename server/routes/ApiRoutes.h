#pragma once

class HttpServer;
struct ServerContext;

// POST /api: the HTTP API. Form-encoded parameters with "cmd", "uid", "session_token" and the
// signature "token"; a wrong signature is refused, a session that is not the uid's gets the
// forced-logout code 10002, and the command is answered by the registry like a link request.
// With the query "c=file&m=upFile" it takes one multipart file and answers its "img_path".
void installApiRoutes(HttpServer& http, ServerContext& context);

// The signature the client must send: the sorted keys (runs of digits by value) each followed by
// its value, between two copies of the salt, MD5 in upper-case hex.
QString apiSignature(const QJsonObject& params);
