#pragma once

class HttpServer;
struct ServerContext;

// POST /control/contact {"customer_uid", "c_name"?, "avatarUrl"?, "phone"?, "delete"?}: changes one of the
// seller's customers as the platform would, stamping it so the next contact sync returns it.
// Answers {"time"}: the new stamp.
void installContactControlRoutes(HttpServer& http, ServerContext& context);
