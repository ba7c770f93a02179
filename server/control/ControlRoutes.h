#pragma once

class HttpServer;
struct ServerContext;

// The control API under /control/: tests and demos push messages and notices, issue sessions,
// kick users, fail or delay interfaces and read what clients sent.
void installControlRoutes(HttpServer& http, ServerContext& context);
