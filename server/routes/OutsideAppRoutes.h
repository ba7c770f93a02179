#pragma once

class HttpServer;
struct ServerContext;

// What the outside apps the client hands over to would answer: the carrier's one-tap token
// service and the messaging app's share and authorisation, with their control calls.
void installOutsideAppRoutes(HttpServer& http, ServerContext& context);
