#pragma once

class HttpServer;
struct ServerContext;

// Control calls of the message centre: POST /control/syncclear {"uid"} makes the user's next
// offline sync start from the first version with "clear" set, so the client replaces its store.
void installMessageControlRoutes(HttpServer& http, ServerContext& context);
